#pragma once
#include <QDockWidget>
#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "runtime/Runtime.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class QToolButton;

namespace qz {

class EditorDocument;
class KeyPanel;
class TraceModel;

// Simulate mode: the key panel becomes the keypad of the open project, run by rt::Simulator on
// its virtual clock, which a QTimer moves on (real time, ten times as fast, as fast as it goes, or
// one happening per "Step"); nothing waits or sleeps. The dock shows the clock, the relays, the
// I/O lines (an input changes with a click), the page numbers and toggle steps, the serial peers,
// the assumptions and the trace. While the mode is on the document is locked and undo is off;
// the run never writes to the document, so leaving the mode finds the project as it was.
class SimulateDock : public QDockWidget {
    Q_OBJECT
  public:
    enum class Speed { RealTime, Times10, AsFast, OneStep };

    SimulateDock(EditorDocument& document, KeyPanel& panel, QWidget* parent = nullptr);
    ~SimulateDock() override;

    // The "Simulate" command: checkable, F5; checking it enters the mode, unchecking leaves it.
    QAction* simulateAction() const { return m_action; }
    bool simulating() const { return m_simulator != nullptr; }
    // Refused (false, with the reason in the dock's status line) while the document is locked
    // for an upload or a clear.
    bool enter();
    void leave();
    // Whether something else holds the document locked (an upload, a clear): leaving the mode
    // then leaves the lock to it.
    void setOtherLock(std::function<bool()> held) { m_otherLock = std::move(held); }
    // An upload or clear that ends while the mode runs unlocks the document; this locks it again.
    void keepLocked();

    // A fresh run of the project as it is now: the peers and assumptions of the tables, power on
    // at 0 ms. False when a peer row is not valid (the status line names it).
    bool powerOn();
    void setSpeed(Speed speed);
    Speed speed() const { return m_speed; }
    // "Step": the happenings of the next time there is one.
    bool stepOnce();
    // "Skip ahead": the clock runs to the next happening (a timer minutes away, a delay's end).
    bool skipAhead();
    // Moves the clock on as the speed says; the timer calls it.
    void advance();

    const rt::Simulator* simulator() const { return m_simulator.get(); }
    const rt::Assumptions& assumptions() const { return m_assumptions; }
    TraceModel* traceModel() const { return m_trace; }
    QTableView* traceView() const { return m_traceView; }
    QTableWidget* peerTable() const { return m_peers; }
    QLabel* statusLine() const { return m_status; }

  Q_SIGNALS:
    void modeChanged(bool simulating);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool start();
    QWidget* buildControls();
    QWidget* buildStrip();
    QWidget* buildPeers();
    QWidget* buildAssumptions();
    void setUndoEnabled(bool enabled);
    void keyDown(int key);
    void keyUp(int key);
    void clickLine(int line);
    // Puts a happening from outside on the clock now and handles what it starts at once.
    void bring(rt::Step step);
    rt::TimeMs wallTarget() const;
    void rebase();
    void refresh();
    void chooseTraceLine(int row);
    void chooseAssumption(int row, const QString& choice);
    bool readPeers(std::vector<rt::Peer>& peers);
    void say(const QString& text);

    EditorDocument& m_document;
    KeyPanel& m_panel;
    std::function<bool()> m_otherLock;
    QAction* m_action = nullptr;
    std::unique_ptr<rt::Simulator> m_simulator;
    rt::Assumptions m_assumptions;
    Speed m_speed = Speed::RealTime;
    QTimer m_tick;
    QElapsedTimer m_wall;      // since the clock was last matched to real time
    rt::TimeMs m_wallBase = 0; // the virtual time then
    size_t m_shownLines = 0;

    TraceModel* m_trace = nullptr;
    QTableView* m_traceView = nullptr;
    QTableWidget* m_peers = nullptr;
    QTableWidget* m_assumptionTable = nullptr;
    QComboBox* m_speedBox = nullptr;
    QPushButton* m_stepButton = nullptr;
    QLabel* m_clock = nullptr;
    QLabel* m_status = nullptr;
    std::array<QLabel*, 3> m_relays{};
    std::array<QToolButton*, 3> m_lines{};
    QLabel* m_pages = nullptr;
    QLabel* m_toggles = nullptr;
    QLabel* m_leds = nullptr;
};

} // namespace qz
