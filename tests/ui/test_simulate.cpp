// Simulate mode in the editor window: the key panel as the keypad (mouse and Space), the trace
// and the LEDs, the document locked while it runs and untouched after, the trace table with a
// hundred thousand lines, and a trace line leading back to its event and action.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <functional>
#include <string>

#include "../link/LinkTestSupport.h"
#include "UiTestSupport.h"
#include "link/KeypadSession.h"
#include "model/ActionTexts.h"
#include "model/Configuration.h"
#include "ui/MainWindow.h"
#include "ui/controls/KeyPanel.h"
#include "ui/document/EditorDocument.h"
#include "ui/simulate/SimulateDock.h"
#include "ui/simulate/TraceModel.h"

using namespace qz;
using qz::test::Find;
using qz::test::ScriptedMessages;

namespace {

// Builds the action text of an LED action that lights the given button. It is used both in the
// project and as an edit that must be refused.
std::string LedOn(int button) {
    LedAction a;
    a.button = button;
    a.lightAction = 0; // On
    return a.ToActionText();
}

// Builds the text of an RS-232 action on port index 0, which the trace and the comment below call
// port 1. The trace shows this data with its CR as 4f46460d.
std::string Uart(const std::string& data) {
    Rs232Action a;
    a.data = data;
    a.port = 0;
    a.endChar = 1; // CR
    a.baudRate = "9600";
    return a.ToActionText();
}

// Key 1: Press lights LED 1, Release sends "OFF" and CR on port 1.
Configuration Project() {
    Configuration c;
    // Key index 0 shows as key 1 in the trace. The press and release events land in slots 0 and 1,
    // as the trace lines "1/0" and "1/1" and the selected slots below show.
    c.LayoutKeys(1);
    c.deviceModel = 1;
    c.ApplyModelAndPort(1, 0);
    c.keys[0].ledBrightness = 5; // level 0 would keep it dark
    const int press = c.AddEvent(0, kFamilyKey, 0, 0);
    c.AddAction(0, press, LedOn(0));
    const int release = c.AddEvent(0, kFamilyKey, 1, 0);
    c.AddAction(0, release, Uart("OFF"));
    return c;
}

// Members are built in declaration order. The ports come before the session that uses their
// discovery, the document and session before the window that takes them, and the dock reference is
// taken from the finished window.
struct Simulate : ::testing::Test {
    test::FakePorts ports;
    ScriptedMessages messages;
    EditorDocument document{Project()};
    KeypadSession session{ports.discovery()};
    MainWindow window{document, session, &messages};
    SimulateDock& dock = *window.simulateDock();

    Simulate() {
        // A writer that reports success for any arguments.
        document.setSettingsWriter([](int, int) { return true; });
        window.show();
    }
    CBaseButton* key(int k) { return window.keyPanel()->key(k); }
    // The trace as short lines: "kind key/slot/row MNEMONIC hex".
    QStringList trace() {
        // Keeps only event and action lines. trimmed() ends an event line, which has no mnemonic
        // or bytes, at "event 1/0/0". A UART action sending "OFF" and CR gives "action 1/1/1 UART
        // 4f46460d".
        QStringList lines;
        const TraceModel& m = *dock.traceModel();
        for (int r = 0; r < m.lineCount(); ++r) {
            const rt::TraceLine& l = m.line(r);
            if (l.kind != rt::TraceLine::Kind::Event && l.kind != rt::TraceLine::Kind::Action) {
                continue;
            }
            lines << QStringLiteral("%1 %2/%3/%4 %5 %6")
                         .arg(QLatin1String(rt::KindName(l.kind)))
                         .arg(l.key)
                         .arg(l.slot)
                         .arg(l.row)
                         .arg(QString::fromStdString(l.mnemonic),
                              QString::fromLatin1(QByteArray::fromStdString(l.bytes).toHex()))
                         .trimmed();
        }
        return lines;
    }
    // Returns the first action line with this mnemonic. If there is none, it records a failure and
    // returns -1.
    int rowOf(const QString& mnemonic) {
        const TraceModel& m = *dock.traceModel();
        for (int r = 0; r < m.lineCount(); ++r) {
            if (m.line(r).kind == rt::TraceLine::Kind::Action &&
                QString::fromStdString(m.line(r).mnemonic) == mnemonic) {
                return r;
            }
        }
        ADD_FAILURE() << "no trace line of " << mnemonic.toStdString();
        return -1;
    }
};

const QStringList kPressed{"event 1/0/0", "action 1/0/1 LEDP"};
// The trace accumulates while the mode runs, so the release trace starts with the press trace.
const QStringList kReleased{"event 1/0/0", "action 1/0/1 LEDP", "event 1/1/0",
                            "action 1/1/1 UART 4f46460d"};

TEST_F(Simulate, AKeyGoesDownAndUpWithTheMouseOrSpaceAndShowsItsLed) {
    struct Way {
        const char* name;
        std::function<void(CBaseButton*)> down;
        std::function<void(CBaseButton*)> up;
    };
    const Way ways[] = {
        {"mouse", [](CBaseButton* k) { QTest::mousePress(k, Qt::LeftButton); },
         [](CBaseButton* k) { QTest::mouseRelease(k, Qt::LeftButton); }},
        {"Space",
         [](CBaseButton* k) {
             // Focus first, as a user reaching the key with Tab would, before Space is pressed.
             k->setFocus();
             QTest::keyPress(k, Qt::Key_Space);
         },
         [](CBaseButton* k) { QTest::keyRelease(k, Qt::Key_Space); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The second pass expects exactly the press trace again, so leaving and re-entering the
        // mode must start a fresh trace.
        ASSERT_TRUE(dock.enter());
        EXPECT_TRUE(dock.simulateAction()->isChecked());
        EXPECT_TRUE(window.keyPanel()->simulating());
        EXPECT_FALSE(window.keyPanel()->led(0));

        way.down(key(0));
        EXPECT_EQ(trace(), kPressed);
        EXPECT_TRUE(window.keyPanel()->led(0)) << "the LED of key 1 is lit while it is held";
        EXPECT_EQ(Find<QLabel>(dock, "simLeds")->text(), QStringLiteral("LEDs on: 1"));

        way.up(key(0));
        EXPECT_EQ(trace(), kReleased);
        // The release runs no LED action, so the LED the press lit stays on until the mode is
        // left.
        EXPECT_TRUE(window.keyPanel()->led(0));
        // The simulated keypad's keys open no key dialog.
        EXPECT_TRUE(messages.dialogs.isEmpty()) << messages.dialogs.join(' ').toStdString();
        dock.leave();
        EXPECT_FALSE(window.keyPanel()->simulating());
        EXPECT_FALSE(window.keyPanel()->led(0));
    }
    // Outside the mode a click opens the key's dialog again.
    QTest::mouseClick(key(0), Qt::LeftButton);
    EXPECT_EQ(messages.dialogs.size(), 1);
}

TEST_F(Simulate, EditingIsRefusedWhileSimulatingAndTheProjectIsAsItWasAfter) {
    // This edit leaves an undo step, so there is an enabled undo to watch and a stack state to
    // compare afterwards.
    ASSERT_TRUE(document.setIdNumber(7).done());
    const Configuration before = document.configuration();
    const int undoCount = document.undoStack()->count();
    const int undoIndex = document.undoStack()->index();
    QAction* undo = Find<QAction>(window, "undo");
    ASSERT_TRUE(undo->isEnabled());

    dock.simulateAction()->trigger(); // the menu command
    ASSERT_TRUE(dock.simulating());
    EXPECT_TRUE(document.isLocked());
    EXPECT_FALSE(undo->isEnabled()) << "undo would change the project behind the lock";
    document.setCurrentEvent(0, 0);
    EXPECT_TRUE(document.addAction(QString::fromStdString(LedOn(1))).refused());
    EXPECT_TRUE(document.setIdNumber(3).refused());
    EXPECT_TRUE(document.clearAllEvents().refused());
    // Running keys and power-on inside the mode drives the simulator only; the checks after
    // leaving show the document unchanged.
    QTest::mousePress(key(0), Qt::LeftButton);
    QTest::mouseRelease(key(0), Qt::LeftButton);
    dock.powerOn();

    dock.simulateAction()->trigger();
    EXPECT_FALSE(dock.simulating());
    EXPECT_FALSE(document.isLocked());
    EXPECT_TRUE(document.configuration().keys == before.keys);
    EXPECT_EQ(document.configuration().idNumber, 7);
    EXPECT_EQ(document.undoStack()->count(), undoCount);
    EXPECT_EQ(document.undoStack()->index(), undoIndex);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(document.setIdNumber(3).done()) << "editing works again";
}

TEST_F(Simulate, TheModeIsNotEnteredWhileAnUploadHoldsTheDocument) {
    // Locked before the mode is asked for, so entering must fail.
    document.setLocked(true); // as an upload does
    dock.simulateAction()->trigger();
    EXPECT_FALSE(dock.simulating());
    EXPECT_FALSE(dock.simulateAction()->isChecked());
    EXPECT_EQ(dock.statusLine()->text(), QString::fromLatin1(kLockedText));
    // Unlocked again so the window is torn down in its normal state.
    document.setLocked(false);
}

TEST_F(Simulate, AClickOnAnInputLineDrivesItTheOtherWay) {
    ASSERT_TRUE(dock.enter());
    auto* line = Find<QToolButton>(dock, "simLine2");
    // IO2 is index 1 of the input levels. It starts high, and each click flips it.
    EXPECT_EQ(line->text(), QStringLiteral("IO2 in 1"));
    line->click();
    EXPECT_EQ(dock.simulator()->state(0).inputLevel[1], 0);
    EXPECT_EQ(line->text(), QStringLiteral("IO2 in 0"));
    line->click();
    EXPECT_EQ(dock.simulator()->state(0).inputLevel[1], 1);
    EXPECT_EQ(dock.simulator()->state(0).inputLevel[0], 1) << "the other lines stay";
}

TEST_F(Simulate, AnUploadThatEndsOrGoesOnKeepsTheProjectLocked) {
    ASSERT_TRUE(document.setIdNumber(7).done());
    ASSERT_TRUE(dock.enter());
    document.setLocked(false); // what the end of an upload does
    // keepLocked relocks the document that the upload's end just released, while the mode still
    // runs.
    dock.keepLocked();
    EXPECT_TRUE(document.isLocked());
    EXPECT_TRUE(document.setIdNumber(3).refused());

    bool uploading = true; // an upload started while the mode ran goes on after it
    dock.setOtherLock([&uploading] { return uploading; });
    // On leaving, the dock asks the other-lock callback and keeps the document locked while it
    // answers true.
    dock.leave();
    EXPECT_TRUE(document.isLocked());
    EXPECT_FALSE(Find<QAction>(window, "undo")->isEnabled());
    uploading = false;
    // The callback captures the local flag by reference, so it is removed before that flag goes
    // out of scope with the test body.
    dock.setOtherLock({});
    document.setLocked(false);
}

TEST_F(Simulate, APeerOfTheTableAnswersWhatTheKeypadSends) {
    Find<QPushButton>(dock, "simAddPeer")->click();
    QTableWidget* peers = dock.peerTable();
    // Column 1 is matched against what the keypad sends. Column 2 is the reply, which arrives as
    // "OK" per the check below, and column 3 is its delay in milliseconds.
    peers->item(0, 1)->setText(QStringLiteral("4f 46 46 0d")); // "OFF" CR, sent at key up
    peers->item(0, 2)->setText(QStringLiteral("4f4b"));
    peers->item(0, 3)->setText(QStringLiteral("250"));
    ASSERT_TRUE(dock.enter());
    dock.setSpeed(SimulateDock::Speed::OneStep);
    QTest::mousePress(key(0), Qt::LeftButton);
    QTest::mouseRelease(key(0), Qt::LeftButton);
    // stepOnce returns false once nothing is left to run, so this drains the whole run, including
    // the delayed reply.
    while (dock.stepOnce()) {
    }
    const TraceModel& m = *dock.traceModel();
    const rt::TraceLine& sent = m.line(rowOf(QStringLiteral("UART")));
    ASSERT_GT(m.lineCount(), 0);
    const rt::TraceLine& last = m.line(m.lineCount() - 1);
    EXPECT_EQ(last.port, 1);
    EXPECT_EQ(last.bytes, "OK");
    // The reply comes no earlier than 250 ms after the UART line it answers.
    EXPECT_GE(last.tMs, sent.tMs + 250);
    EXPECT_EQ(Find<QLabel>(dock, "simClock")->text(),
              QStringLiteral("Clock ") + TraceModel::TimeText(last.tMs));
}

TEST_F(Simulate, APeerRowThatIsNotHexIsRefusedWithItsPlace) {
    QTableWidget* peers = dock.peerTable();
    Find<QPushButton>(dock, "simAddPeer")->click();
    Find<QPushButton>(dock, "simAddPeer")->click();
    peers->item(0, 1)->setText(QStringLiteral("4f 46"));
    peers->item(1, 1)->setText(QStringLiteral("4g"));
    // The second row's "4g" is not hex, so entering fails. The status names the row counting from
    // 1, and the document is left unlocked.
    EXPECT_FALSE(dock.enter());
    EXPECT_FALSE(document.isLocked());
    EXPECT_FALSE(window.keyPanel()->simulating());
    EXPECT_TRUE(dock.statusLine()->text().startsWith(QStringLiteral("Peer 2: On ")))
        << dock.statusLine()->text().toStdString();
    peers->item(1, 1)->setText(QStringLiteral("4f"));
    EXPECT_TRUE(dock.enter());
}

TEST_F(Simulate, ATraceLineDoubleClickedOrEnteredSelectsItsEventAndAction) {
    ASSERT_TRUE(dock.enter());
    QTest::mousePress(key(0), Qt::LeftButton);
    QTest::mouseRelease(key(0), Qt::LeftButton);
    // Moves the selection elsewhere, so the jump to key 0 below is visible.
    document.setCurrentEvent(5, 0);
    QTableView* view = dock.traceView();
    view->show();
    // The view must be shown and laid out before visualRect gives a usable rectangle.
    QApplication::processEvents();

    const int uart = rowOf(QStringLiteral("UART"));
    view->scrollTo(view->model()->index(uart, TraceModel::What));
    const QRect r = view->visualRect(view->model()->index(uart, TraceModel::What));
    ASSERT_TRUE(view->viewport()->rect().contains(r.center()));
    // A double click as a platform sends it: a click, then the double-click event.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(document.currentKey(), 5) << "a single click only selects the line";
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(document.currentKey(), 0);
    // The UART action belongs to the release event in slot 1. It is the event's first action, so
    // the trace's row 1 is the document's action row 0.
    EXPECT_EQ(document.currentSlot(), 1);
    EXPECT_EQ(document.currentActionRow(), 0);
    EXPECT_EQ(window.actionList()->currentIndex().row(), 0);

    const int led = rowOf(QStringLiteral("LEDP"));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(led, 0));
    // Return on a current line selects it as the double click does; the LED line is the press
    // event's action in slot 0.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(document.currentKey(), 0);
    EXPECT_EQ(document.currentSlot(), 0);
    EXPECT_EQ(document.currentActionRow(), 0);
}

TEST_F(Simulate, EveryControlOfTheDockHasAnAccessibleNameAndTakesTheKeyboard) {
    ASSERT_TRUE(dock.enter());
    QStringList unnamed;
    int focusable = 0;
    for (QWidget* w : dock.findChildren<QWidget*>()) {
        // Only widgets that take focus and are visible within the dock are checked.
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&dock)) {
            continue;
        }
        ++focusable;
        if (test::AccessibleName(w).isEmpty()) {
            unnamed << QString::fromLatin1(w->metaObject()->className()) + ' ' + w->objectName();
        }
    }
    // More than ten such widgets show that the walk covered the dock's controls and did not pass
    // on an empty list.
    EXPECT_GT(focusable, 10);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
    // The buttons are reached with Tab, the table cells' choices with the arrows.
    EXPECT_EQ(Find<QPushButton>(dock, "simPowerOn")->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(Find<QWidget>(dock, "simAssumeA1")->accessibleName().isEmpty());
}

TEST(TraceModelSize, AHundredThousandLinesInBatchesStayQuick) {
    TraceModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(800, 400);
    view.show();
    // A thousand lines reused for every batch, cycling keys 1 to 36.
    std::vector<rt::TraceLine> batch(1000);
    for (size_t i = 0; i < batch.size(); ++i) {
        batch[i].kind = rt::TraceLine::Kind::Action;
        batch[i].key = 1 + int(i % 36);
        batch[i].slot = 0;
        batch[i].row = 1;
        batch[i].mnemonic = "UART";
        batch[i].bytes = "OFF\r";
        batch[i].text = "sends 4 bytes on port 1 at 9600 8N1";
    }
    QElapsedTimer clock;
    clock.start();
    for (int b = 0; b < 100; ++b) {
        for (size_t i = 0; i < batch.size(); ++i) {
            batch[i].tMs = b * 1000 + rt::TimeMs(i);
        }
        model.append(batch.begin(), batch.end());
        // Scrolling and processing events after each batch makes the view lay out every batch as
        // it arrives, not just once at the end.
        view.scrollToBottom();
        QApplication::processEvents();
    }
    const qint64 ms = clock.elapsed();
    ASSERT_EQ(model.rowCount(), 100000);
    EXPECT_EQ(model.index(99999, TraceModel::Time).data().toString(), QStringLiteral("99.999 s"));
    // The bytes "OFF" and CR show as spaced hex.
    EXPECT_EQ(model.index(99999, TraceModel::Hex).data().toString(), QStringLiteral("4f 46 46 0d"));
    // Generous for a sanitized debug build on a shared machine; a view that measured every row
    // or a model that reset per batch takes many times as long.
    EXPECT_LT(ms, 5000) << "appending and showing 100,000 lines took " << ms << " ms";
    // Prints the measured time to standard output whether or not the check passed.
    std::printf("[ figure ] 100,000 trace lines appended and shown in %lld ms\n",
                static_cast<long long>(ms));
}

} // namespace

QZ_UI_TEST_MAIN()
