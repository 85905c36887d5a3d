/*
 * Runs the open project on a simulated keypad and shows what it does. Entering locks the document,
 * turns undo off and switches the key panel to simulating. start then builds a fresh rt::Simulator
 * from a copy of the configuration, the peer table and the assumptions, and schedules power on. A
 * QTimer calls advance each tick to move the virtual clock by the chosen speed. Key presses,
 * releases and I/O-line clicks go through bring, which schedules them at the current virtual time.
 * After each change, refresh appends new trace lines and redraws the strip from keypad 0's state.
 * Leaving drops the simulator and hands the lock back to any other holder.
 */
#include "ui/simulate/SimulateDock.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include "ui/controls/KeyPanel.h"
#include "ui/document/EditorDocument.h"
#include "ui/simulate/TraceModel.h"

namespace qz {

namespace {

// The timer's period; in real time each tick runs the clock up to the wall clock.
constexpr int kTickMs = 20;
// As fast as possible: the share of a tick spent running, so that the window stays responsive.
constexpr int kBusyMs = 15;

// PeerColumns is the column count. It sizes the peer table and the array of defaults for a new
// row.
enum PeerColumn { PeerPort, PeerOn, PeerReply, PeerAfter, PeerColumns };

// "0d 0A", "0d0a" or "" to bytes; false for anything else.
bool ParseHex(const QString& text, std::string& bytes) {
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    // Once spaces are gone, each byte needs two digits. "0d 0" has three digits and is refused.
    if (digits.size() % 2) {
        return false;
    }
    // Every character must be an ASCII hex digit before fromHex sees it. "0d 0A" becomes "0d0A"
    // and then the two bytes 0x0d and 0x0a. Empty text passes with no bytes.
    for (QChar c : digits) {
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7f) {
            return false;
        }
    }
    const QByteArray raw = QByteArray::fromHex(digits.toLatin1());
    bytes.assign(raw.constData(), size_t(raw.size()));
    return true;
}

// A cell whose item was never set reads as empty. Spaces around a typed value are ignored.
QString CellText(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// The label has no parent here; the layout it is added to takes it over.
QLabel* StripLabel(const QString& accessibleName) {
    auto* label = new QLabel;
    label->setAccessibleName(accessibleName);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(2);
    return label;
}

} // namespace

SimulateDock::SimulateDock(EditorDocument& document, KeyPanel& panel, QWidget* parent)
    : QDockWidget(QStringLiteral("Simulate"), parent), m_document(document), m_panel(panel) {
    setObjectName(QStringLiteral("simulateDock"));
    setAccessibleName(QStringLiteral("Simulate"));

    m_action = new QAction(QStringLiteral("&Simulate"), this);
    m_action->setObjectName(QStringLiteral("simulate"));
    m_action->setCheckable(true);
    m_action->setShortcut(QKeySequence(Qt::Key_F5));
    m_action->setToolTip(
        QStringLiteral("Try the project on a simulated keypad; editing waits until it ends"));
    // enter and leave call setChecked themselves, which emits toggled again. By then simulating()
    // already matches, so neither branch runs. If enter is refused, the action is unchecked again.
    connect(m_action, &QAction::toggled, this, [this](bool on) {
        if (on && !simulating() && !enter()) {
            m_action->setChecked(false);
        } else if (!on && simulating()) {
            leave();
        }
    });

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(buildControls());
    layout->addWidget(buildStrip());

    m_trace = new TraceModel(this);
    m_traceView = new QTableView;
    m_traceView->setObjectName(QStringLiteral("trace"));
    m_traceView->setAccessibleName(QStringLiteral("Trace"));
    m_traceView->setAccessibleDescription(
        QStringLiteral("What the keypad did. Enter or a double click selects the line's event and "
                       "action in the editor."));
    m_traceView->setModel(m_trace);
    m_traceView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_traceView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_traceView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_traceView->setWordWrap(false);
    m_traceView->verticalHeader()->hide();
    // Fixed row heights: the view never measures a hundred thousand rows.
    m_traceView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 4 pixels of padding.
    m_traceView->verticalHeader()->setDefaultSectionSize(m_traceView->fontMetrics().height() + 4);
    m_traceView->horizontalHeader()->setStretchLastSection(true);
    m_traceView->horizontalHeader()->setAccessibleName(QStringLiteral("Trace columns"));
    // One pixel width per trace column; the loop sets as many columns as the array holds.
    const int widths[] = {64, 34, 76, 34, 46, 52, 34, 110, 60};
    for (int c = 0; c < int(std::size(widths)); ++c) {
        m_traceView->setColumnWidth(c, widths[c]);
    }
    connect(m_traceView, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { chooseTraceLine(index.row()); });

    auto* side = new QTabWidget;
    side->setObjectName(QStringLiteral("simulateTabs"));
    side->setAccessibleName(QStringLiteral("Peers and assumptions"));
    side->tabBar()->setAccessibleName(QStringLiteral("Peers and assumptions tabs"));
    side->addTab(buildPeers(), QStringLiteral("Serial &peers"));
    side->addTab(buildAssumptions(), QStringLiteral("&Assumptions"));

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_traceView);
    split->addWidget(side);
    // Extra width is shared 2:1, so the trace gets two thirds and the tabs one third.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("simulateStatus"));
    m_status->setAccessibleName(QStringLiteral("Simulate status"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    setWidget(body);

    // Only the real-time speeds use wall time; the tick just sets how often advance gets a chance
    // to run.
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &SimulateDock::advance);

    // The panel reports zero-based key indices. keyDown and keyUp convert them.
    connect(&m_panel, &KeyPanel::keyDown, this, &SimulateDock::keyDown);
    connect(&m_panel, &KeyPanel::keyUp, this, &SimulateDock::keyUp);
    // No simulator exists yet, so this fills the strip with the not-simulating placeholders.
    refresh();
}

SimulateDock::~SimulateDock() = default;

QWidget* SimulateDock::buildControls() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* power = new QPushButton(QStringLiteral("P&ower on"));
    power->setObjectName(QStringLiteral("simPowerOn"));
    power->setAccessibleName(QStringLiteral("Power on"));
    power->setToolTip(QStringLiteral("Start afresh: power on with the peers and assumptions"));
    connect(power, &QPushButton::clicked, this, [this] { powerOn(); });

    auto* speedLabel = new QLabel(QStringLiteral("Spee&d:"));
    m_speedBox = new QComboBox;
    m_speedBox->setObjectName(QStringLiteral("simSpeed"));
    m_speedBox->setAccessibleName(QStringLiteral("Speed"));
    speedLabel->setBuddy(m_speedBox);
    // The item order must match the Speed enumerators, because the index is cast straight to
    // Speed: 0 real time, 1 ×10, 2 as fast as possible, 3 one step. The items are added before the
    // connect, so filling the box does not call setSpeed.
    m_speedBox->addItems({QStringLiteral("Real time"), QStringLiteral("\u00d710"),
                          QStringLiteral("As fast as possible"), QStringLiteral("One step")});
    connect(m_speedBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setSpeed(Speed(index)); });

    m_stepButton = new QPushButton(QStringLiteral("S&tep"));
    m_stepButton->setObjectName(QStringLiteral("simStep"));
    m_stepButton->setAccessibleName(QStringLiteral("Step"));
    m_stepButton->setToolTip(QStringLiteral("Handle the next happening"));
    connect(m_stepButton, &QPushButton::clicked, this, [this] { stepOnce(); });
    // Step is only enabled in OneStep. The starting speed is RealTime, so it starts disabled.
    m_stepButton->setEnabled(m_speed == Speed::OneStep);

    auto* skip = new QPushButton(QStringLiteral("S&kip to next"));
    skip->setObjectName(QStringLiteral("simSkip"));
    skip->setAccessibleName(QStringLiteral("Skip to next"));
    skip->setToolTip(QStringLiteral(
        "Run the clock to the next thing that happens: a timer, the end of a delay, a reply"));
    connect(skip, &QPushButton::clicked, this, [this] { skipAhead(); });

    m_clock = new QLabel;
    m_clock->setObjectName(QStringLiteral("simClock"));
    m_clock->setAccessibleName(QStringLiteral("Clock"));

    layout->addWidget(power);
    layout->addSpacing(12);
    layout->addWidget(speedLabel);
    layout->addWidget(m_speedBox);
    layout->addWidget(m_stepButton);
    layout->addWidget(skip);
    layout->addSpacing(12);
    layout->addWidget(m_clock);
    layout->addStretch();
    return row;
}

QWidget* SimulateDock::buildStrip() {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("simStrip"));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    // There are three relays and three I/O lines, matching the three-slot m_relays and m_lines
    // arrays. Names and labels count from 1.
    for (int i = 0; i < 3; ++i) {
        m_relays[size_t(i)] = StripLabel(QStringLiteral("Relay %1").arg(i + 1));
        m_relays[size_t(i)]->setObjectName(QStringLiteral("simRelay%1").arg(i + 1));
        layout->addWidget(m_relays[size_t(i)]);
    }
    layout->addSpacing(8);
    for (int i = 0; i < 3; ++i) {
        auto* line = new QToolButton;
        line->setObjectName(QStringLiteral("simLine%1").arg(i + 1));
        line->setAccessibleName(QStringLiteral("I/O line %1").arg(i + 1));
        line->setToolTip(QStringLiteral("An input: click to drive it the other way"));
        line->setFocusPolicy(Qt::StrongFocus);
        // i is captured by value, so each button reports its own zero-based line.
        connect(line, &QToolButton::clicked, this, [this, i] { clickLine(i); });
        m_lines[size_t(i)] = line;
        layout->addWidget(line);
    }
    layout->addSpacing(8);
    m_pages = StripLabel(QStringLiteral("Page numbers"));
    m_pages->setObjectName(QStringLiteral("simPages"));
    m_toggles = StripLabel(QStringLiteral("Toggle steps"));
    m_toggles->setObjectName(QStringLiteral("simToggles"));
    m_leds = StripLabel(QStringLiteral("LEDs on"));
    m_leds->setObjectName(QStringLiteral("simLeds"));
    layout->addWidget(m_pages);
    layout->addWidget(m_toggles);
    layout->addWidget(m_leds);
    layout->addStretch();
    return strip;
}

QWidget* SimulateDock::buildPeers() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    m_peers = new QTableWidget(0, PeerColumns);
    m_peers->setObjectName(QStringLiteral("simPeers"));
    m_peers->setAccessibleName(QStringLiteral("Serial peers"));
    m_peers->setAccessibleDescription(QStringLiteral(
        "Devices on the keypad's ports: when the bytes On have gone out on the port, Reply "
        "arrives After milliseconds later. Read at the next Power on."));
    m_peers->setHorizontalHeaderLabels({QStringLiteral("Port"), QStringLiteral("On (hex)"),
                                        QStringLiteral("Reply (hex)"),
                                        QStringLiteral("After (ms)")});
    m_peers->horizontalHeader()->setStretchLastSection(true);
    m_peers->verticalHeader()->hide();
    m_peers->setTabKeyNavigation(false); // Tab leaves the table; the arrows move inside it
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&New peer"));
    add->setObjectName(QStringLiteral("simAddPeer"));
    add->setAccessibleName(QStringLiteral("Add peer"));
    auto* remove = new QPushButton(QStringLiteral("&Remove peer"));
    remove->setObjectName(QStringLiteral("simRemovePeer"));
    remove->setAccessibleName(QStringLiteral("Remove peer"));
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = m_peers->rowCount();
        m_peers->insertRow(row);
        // A new row gets port 1, empty On and Reply, and After 0. readPeers refuses it until On
        // holds at least one byte.
        const QString defaults[] = {QStringLiteral("1"), {}, {}, QStringLiteral("0")};
        for (int c = 0; c < PeerColumns; ++c) {
            m_peers->setItem(row, c, new QTableWidgetItem(defaults[c]));
        }
        // The cursor goes to the On cell, since that is the value that must be typed.
        m_peers->setCurrentCell(row, PeerOn);
        m_peers->setFocus();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_peers->currentRow();
        // currentRow is -1 when there is no current cell, and then nothing is removed.
        if (row >= 0) {
            m_peers->removeRow(row);
        }
    });
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addWidget(m_peers, 1);
    layout->addLayout(buttons);
    return box;
}

QWidget* SimulateDock::buildAssumptions() {
    // There is one row per rt::AssumptionTable entry. chooseAssumption indexes that same table
    // with the row number, so table order and row order must agree.
    const auto& table = rt::AssumptionTable();
    m_assumptionTable = new QTableWidget(int(table.size()), 3);
    m_assumptionTable->setObjectName(QStringLiteral("simAssumptions"));
    m_assumptionTable->setAccessibleName(QStringLiteral("Assumptions"));
    m_assumptionTable->setHorizontalHeaderLabels(
        {QStringLiteral("Id"), QStringLiteral("Open point"), QStringLiteral("Choice")});
    m_assumptionTable->verticalHeader()->hide();
    m_assumptionTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_assumptionTable->setTabKeyNavigation(false);
    m_assumptionTable->horizontalHeader()->setStretchLastSection(true);
    m_assumptionTable->setColumnWidth(0, 40);
    m_assumptionTable->setColumnWidth(1, 260);
    for (int r = 0; r < int(table.size()); ++r) {
        const rt::AssumptionInfo& info = table[size_t(r)];
        const QString id = QString::fromStdString(info.id);
        const QString point = QString::fromStdString(info.point);
        m_assumptionTable->setItem(r, 0, new QTableWidgetItem(id));
        auto* pointItem = new QTableWidgetItem(point);
        pointItem->setToolTip(point);
        m_assumptionTable->setItem(r, 1, pointItem);
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("simAssume%1").arg(id));
        combo->setAccessibleName(id + QStringLiteral(" choice: ") + point);
        for (const std::string& choice : info.choices) {
            combo->addItem(QString::fromStdString(choice));
        }
        // The combo starts at the value m_assumptions holds now, not at the first named choice.
        const QString current = QString::fromStdString(rt::ChoiceOf(m_assumptions, info.id));
        if (info.takesNumber) {
            // A number in ms may be typed in place of a named choice.
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->lineEdit()->setAccessibleName(combo->accessibleName());
            combo->setToolTip(QStringLiteral("A choice, or a number of milliseconds"));
        }
        // A value that is not a named choice, such as a typed number, is added as an item so the
        // combo can show it.
        if (combo->findText(current) < 0) {
            combo->addItem(current);
        }
        combo->setCurrentText(current);
        // A point with a single named choice and no number is shown but cannot be changed.
        combo->setEnabled(info.choices.size() > 1 || info.takesNumber);
        // textActivated comes from the user, not from setCurrentText. The update in
        // chooseAssumption therefore does not call this again.
        connect(combo, &QComboBox::textActivated, this,
                [this, r](const QString& text) { chooseAssumption(r, text); });
        m_assumptionTable->setCellWidget(r, 2, combo);
    }
    return m_assumptionTable;
}

void SimulateDock::chooseAssumption(int row, const QString& choice) {
    const rt::AssumptionInfo& info = rt::AssumptionTable()[size_t(row)];
    auto* combo = qobject_cast<QComboBox*>(m_assumptionTable->cellWidget(row, 2));
    // An empty result means the choice was applied; otherwise it is the reason, which goes to the
    // status line.
    const std::string error = rt::ApplyAssumption(m_assumptions, info.id, choice.toStdString());
    const QString id = QString::fromStdString(info.id);
    if (!error.empty()) {
        say(id + QStringLiteral(": ") + QString::fromStdString(error));
    } else {
        // During a run the change waits, because m_assumptions reaches a simulator only when start
        // builds one.
        say(id + QStringLiteral(" is now ") + choice +
            (simulating() ? QStringLiteral(": it counts from the next Power on.") : QString()));
    }
    // The combo is set back to the value m_assumptions actually holds, whether or not the choice
    // was taken.
    if (combo) {
        combo->setCurrentText(QString::fromStdString(rt::ChoiceOf(m_assumptions, info.id)));
    }
}

// --- The mode ---

bool SimulateDock::enter() {
    if (simulating()) {
        return true;
    }
    if (m_document.isLocked()) {
        say(QString::fromLatin1(kLockedText));
        return false;
    }
    // The peers are checked before anything is locked, so a bad row refuses the mode with nothing
    // to roll back.
    std::vector<rt::Peer> peers;
    if (!readPeers(peers)) {
        return false;
    }
    // The lock, undo and panel are switched before start runs, so the first events already find
    // the editor frozen.
    m_document.setLocked(true);
    setUndoEnabled(false);
    m_panel.setSimulating(true);
    show();
    raise();
    // If start fails, the panel, the lock and undo go back to how they were before the call. The
    // dock stays shown.
    if (!start()) {
        m_panel.setSimulating(false);
        m_document.setLocked(false);
        setUndoEnabled(true);
        return false;
    }
    // This matters when the mode is entered through Power on rather than the action. The toggled
    // handler sees simulating() is already true and does nothing.
    m_action->setChecked(true);
    Q_EMIT modeChanged(true);
    m_panel.setFocus(Qt::OtherFocusReason); // Space presses the focused key at once
    return true;
}

void SimulateDock::leave() {
    if (!simulating()) {
        return;
    }
    // The timer stops before the reset so no tick comes after the run is gone.
    m_tick.stop();
    m_panel.setSimulating(false); // lets go of held keys first; there is no run to tell any more
    m_simulator.reset();
    // If an upload or clear still holds the document, it stays locked with undo off. Otherwise
    // both are released.
    const bool held = m_otherLock && m_otherLock();
    m_document.setLocked(held);
    setUndoEnabled(!held);
    m_action->setChecked(false);
    say(QStringLiteral("Simulate mode ended; the project is as it was."));
    // With the simulator gone, refresh shows the placeholders again.
    refresh();
    Q_EMIT modeChanged(false);
}

void SimulateDock::keepLocked() {
    if (simulating()) {
        m_document.setLocked(true);
        setUndoEnabled(false);
    }
}

// Finds the actions named "undo" and "redo" anywhere under the top-level window. Enabling also
// needs the stack to have something to undo or redo, so an empty stack stays disabled.
void SimulateDock::setUndoEnabled(bool enabled) {
    // The undo stack would change the project behind the lock.
    QWidget* top = parentWidget() ? parentWidget()->window() : nullptr;
    // A dock with no parent widget has no window to search, so nothing changes.
    if (!top) {
        return;
    }
    const QUndoStack* stack = m_document.undoStack();
    for (QAction* action : top->findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("undo")) {
            action->setEnabled(enabled && stack->canUndo());
        } else if (action->objectName() == QLatin1String("redo")) {
            action->setEnabled(enabled && stack->canRedo());
        }
    }
}

// Checks row by row and stops at the first bad row, naming it from 1. On failure the vector may
// already hold earlier rows; both callers pass a local vector and discard it. Examples: port "4"
// fails, and so does After "-1" or "3600001". On must have at least one byte, but Reply may be
// empty.
bool SimulateDock::readPeers(std::vector<rt::Peer>& peers) {
    for (int r = 0; r < m_peers->rowCount(); ++r) {
        rt::Peer peer;
        bool portOk = false;
        bool afterOk = false;
        peer.port = CellText(m_peers, r, PeerPort).toInt(&portOk);
        peer.afterMs = CellText(m_peers, r, PeerAfter).toLongLong(&afterOk);
        const QString where = QStringLiteral("Peer %1: ").arg(r + 1);
        if (!portOk || peer.port < 1 || peer.port > 3) {
            say(where + QStringLiteral("the port is 1, 2 or 3."));
            return false;
        }
        if (!afterOk || peer.afterMs < 0 || peer.afterMs > 3600000) {
            say(where + QStringLiteral("After is a number of milliseconds, 0 to 3600000."));
            return false;
        }
        if (!ParseHex(CellText(m_peers, r, PeerOn), peer.on) || peer.on.empty()) {
            say(where + QStringLiteral("On is the bytes in hex, two digits each (0d 0a)."));
            return false;
        }
        if (!ParseHex(CellText(m_peers, r, PeerReply), peer.reply)) {
            say(where + QStringLiteral("Reply is the bytes in hex, two digits each (0d 0a)."));
            return false;
        }
        peers.push_back(std::move(peer));
    }
    return true;
}

void SimulateDock::closeEvent(QCloseEvent* event) {
    leave(); // closing the dock ends the mode
    QDockWidget::closeEvent(event);
}

bool SimulateDock::powerOn() {
    return simulating() ? start() : enter(); // Power on outside the mode enters it
}

bool SimulateDock::start() {
    // The peers are read again because Power on during a run comes here without going through
    // enter.
    std::vector<rt::Peer> peers;
    if (!readPeers(peers)) {
        return false;
    }
    // The timer restarts below only when the speed runs by itself.
    m_tick.stop();
    // The run gets a copy: nothing it does reaches the document.
    m_simulator = std::make_unique<rt::Simulator>(
        std::vector<Configuration>{m_document.configuration()}, m_assumptions);
    for (const rt::Peer& peer : peers) {
        m_simulator->addPeer(peer);
    }
    // The trace is cleared and m_shownLines zeroed together, because refresh appends from
    // m_shownLines onward.
    m_trace->clear();
    m_shownLines = 0;
    rt::Step on;
    on.what = rt::Step::Do::PowerOn;
    m_simulator->schedule(on);
    // In OneStep nothing runs yet, so power on waits for the first Step. At other speeds
    // runUntil(0) handles everything due at time zero.
    if (m_speed != Speed::OneStep) {
        m_simulator->runUntil(0);
    }
    // This ties the wall clock to the new run's time, so real time counts from power on.
    rebase();
    if (m_speed != Speed::OneStep) {
        m_tick.start();
    }
    say(QStringLiteral("Powered on. Press keys on the panel; Space holds the focused key."));
    refresh();
    return true;
}

void SimulateDock::setSpeed(Speed speed) {
    m_speed = speed;
    // The guard stops a call from the combo's own signal from setting the index again. A call from
    // code moves the combo, whose signal calls setSpeed once more with the same speed.
    if (m_speedBox->currentIndex() != int(speed)) {
        m_speedBox->setCurrentIndex(int(speed));
    }
    m_stepButton->setEnabled(speed == Speed::OneStep);
    // Rebasing keeps virtual time continuous across a switch. Going from ×10 to real time carries
    // on from the current time, not from the old base.
    rebase();
    if (simulating() && speed != Speed::OneStep) {
        m_tick.start();
    } else {
        m_tick.stop();
    }
}

// Right after this, wallTarget equals the simulator's current time until wall time passes.
void SimulateDock::rebase() {
    m_wall.restart();
    m_wallBase = m_simulator ? m_simulator->now() : 0;
}

// Example: base 5000 ms and 300 ms of wall time give 8000 ms at ×10 and 5300 ms in real time. Only
// the two real-time speeds reach this.
rt::TimeMs SimulateDock::wallTarget() const {
    const rt::TimeMs factor = m_speed == Speed::Times10 ? 10 : 1;
    return m_wallBase + m_wall.elapsed() * factor;
}

void SimulateDock::advance() {
    if (!m_simulator) {
        return;
    }
    switch (m_speed) {
    case Speed::RealTime:
    case Speed::Times10:
        // The max stops the clock going back when a step or skip has already moved it past the
        // wall target.
        m_simulator->runUntil(std::max(wallTarget(), m_simulator->now()));
        break;
    case Speed::AsFast: {
        QElapsedTimer busy;
        busy.start();
        // Takes one happening at a time until 15 ms are used or nothing is waiting. The rest of
        // the 20 ms tick is left to the event loop.
        while (busy.elapsed() < kBusyMs && m_simulator->step()) {
        }
        break;
    }
    // In OneStep the timer is stopped, and the clock moves only on Step or Skip.
    case Speed::OneStep:
        break;
    }
    refresh();
}

bool SimulateDock::stepOnce() {
    // step returns false when nothing is scheduled, and so does a missing simulator.
    if (!m_simulator || !m_simulator->step()) {
        say(QStringLiteral("Nothing is waiting to happen."));
        return false;
    }
    refresh();
    return true;
}

bool SimulateDock::skipAhead() {
    if (!m_simulator) {
        return false;
    }
    const std::optional<rt::TimeMs> next = m_simulator->nextTime();
    if (!next) {
        say(QStringLiteral("Nothing is waiting to happen."));
        return false;
    }
    // Without the rebase, a real-time speed would hold the clock still until wall time caught up
    // with the jump.
    m_simulator->runUntil(*next);
    rebase();
    refresh();
    return true;
}

void SimulateDock::bring(rt::Step step) {
    if (!m_simulator) {
        return;
    }
    const bool running = m_speed == Speed::RealTime || m_speed == Speed::Times10;
    // At the running speeds the step lands at the wall target, not at the last tick's time.
    // Example: with now at 1000 and the target at 1012, it is scheduled at 1012. Other speeds use
    // the current time.
    step.atMs = running ? std::max(wallTarget(), m_simulator->now()) : m_simulator->now();
    m_simulator->schedule(step);
    // What the happening starts at once shows at once; later ones wait for the clock.
    if (m_speed != Speed::OneStep) {
        m_simulator->runUntil(step.atMs);
    }
    refresh();
}

void SimulateDock::keyDown(int key) {
    rt::Step s;
    s.what = rt::Step::Do::Press;
    // Panel keys are zero-based and the simulator's keys start at 1, so panel key 0 is key 1.
    s.key = key + 1;
    bring(s);
}

void SimulateDock::keyUp(int key) {
    rt::Step s;
    s.what = rt::Step::Do::Release;
    s.key = key + 1;
    bring(s);
}

void SimulateDock::clickLine(int line) {
    if (!m_simulator) {
        return;
    }
    const rt::KeypadState& state = m_simulator->state(0);
    // Only lines set up as inputs can be driven. Outputs are owned by the run, and their buttons
    // are disabled anyway.
    if (state.io[size_t(line)] != rt::KeypadState::Io::Input) {
        return;
    }
    rt::Step s;
    s.what = rt::Step::Do::Io;
    s.line = line + 1;
    // The level flips: 1 becomes 0, and 0 becomes 1. The line number is one-based for the
    // simulator.
    s.level = state.inputLevel[size_t(line)] ? 0 : 1;
    bring(s);
}

void SimulateDock::refresh() {
    if (!m_simulator) {
        m_clock->setText(QStringLiteral("Not simulating (F5 starts)"));
        for (size_t i = 0; i < 3; ++i) {
            m_relays[i]->setText(QStringLiteral("R%1 \u2014").arg(i + 1));
            m_lines[i]->setText(QStringLiteral("IO%1 \u2014").arg(i + 1));
            m_lines[i]->setEnabled(false);
        }
        m_pages->setText(QStringLiteral("Pages \u2014"));
        m_toggles->setText(QStringLiteral("Toggles \u2014"));
        m_leds->setText(QStringLiteral("LEDs \u2014"));
        return;
    }
    const std::vector<rt::TraceLine>& trace = m_simulator->trace();
    // Only lines past m_shownLines are appended, so each refresh costs the new lines rather than
    // the whole trace.
    if (trace.size() > m_shownLines) {
        QScrollBar* bar = m_traceView->verticalScrollBar();
        // The view follows new lines only if it was already at the bottom. Someone reading earlier
        // lines is not moved.
        const bool atEnd = bar->value() >= bar->maximum();
        m_trace->append(trace.begin() + std::ptrdiff_t(m_shownLines), trace.end());
        m_shownLines = trace.size();
        if (atEnd) {
            m_traceView->scrollToBottom();
        }
    }
    // start passes a single configuration, so keypad 0 is the project's keypad.
    const rt::KeypadState& state = m_simulator->state(0);
    m_clock->setText(QStringLiteral("Clock %1%2")
                         .arg(TraceModel::TimeText(m_simulator->now()),
                              state.busy ? QStringLiteral(", running") : QString()));
    for (size_t i = 0; i < 3; ++i) {
        m_relays[i]->setText(
            QStringLiteral("R%1 %2").arg(i + 1).arg(state.relay[i] ? "on" : "off"));
        QString line;
        switch (state.io[i]) {
        case rt::KeypadState::Io::Input:
            line = QStringLiteral("in %1").arg(state.inputLevel[i]);
            break;
        case rt::KeypadState::Io::Low:
            line = QStringLiteral("out low");
            break;
        case rt::KeypadState::Io::High:
            line = QStringLiteral("out high");
            break;
        }
        m_lines[i]->setText(QStringLiteral("IO%1 %2").arg(i + 1).arg(line));
        m_lines[i]->setEnabled(state.io[i] == rt::KeypadState::Io::Input);
    }
    m_pages->setText(QStringLiteral("Pages %1 %2 %3 %4")
                         .arg(state.page[0])
                         .arg(state.page[1])
                         .arg(state.page[2])
                         .arg(state.page[3]));
    QStringList toggles;
    QStringList leds;
    // A toggle step shows only when it is above zero. Key 3 at step 2 reads "K3:2".
    for (int k = 0; k < kKeyCount; ++k) {
        if (state.toggleStep[size_t(k)] > 0) {
            toggles << QStringLiteral("K%1:%2").arg(k + 1).arg(state.toggleStep[size_t(k)]);
        }
        if (state.led[size_t(k)]) {
            leds << QString::number(k + 1);
        }
    }
    m_toggles->setText(QStringLiteral("Toggles ") +
                       (toggles.isEmpty() ? QStringLiteral("none") : toggles.join(' ')));
    m_leds->setText(QStringLiteral("LEDs on: ") +
                    (leds.isEmpty() ? QStringLiteral("none") : leds.join(' ')));
    // The panel's LEDs mirror the run, so the keys light as they would on the keypad.
    m_panel.setLeds(state.led);
}

void SimulateDock::chooseTraceLine(int row) {
    if (row < 0 || row >= m_trace->lineCount()) {
        return;
    }
    const rt::TraceLine& line = m_trace->line(row);
    // A key below 1 or a slot below 0 marks a line that belongs to no event, and the editor
    // selection is left alone.
    if (line.key < 1 || line.slot < 0) {
        say(QStringLiteral("This line belongs to no event."));
        return;
    }
    // The trace's key and action row count from 1, and the document's from 0. Key 3, row 2 selects
    // event 2 and action row 1; the slot passes as it is.
    m_document.setCurrentEvent(line.key - 1, line.slot);
    m_document.setCurrentActionRow(line.row - 1);
}

void SimulateDock::say(const QString& text) {
    // There is a single status line, and each message replaces the last.
    m_status->setText(text);
}

} // namespace qz
