// The window's keypad commands against the simulated keypad: the pre-flight before an upload, a
// cancel that ends the upload while its box says what still goes on, a project nobody can edit
// while the keypad reads it, and one message for each thing that happened.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include "../link/LinkTestSupport.h"
#include "UiTestSupport.h"
#include "library/IrLibrary.h"
#include "link/EventLoop.h"
#include "link/KeypadSession.h"
#include "link/KeypadSimulator.h"
#include "link/LinkTexts.h"
#include "link/Uploader.h"
#include "model/ActionTexts.h"
#include "report/Fingerprint.h"
#include "store/Paths.h"
#include "store/ProjectFile.h"
#include "ui/MainWindow.h"
#include "ui/dialogs/SmallDialogs.h"
#include "ui/document/EditorDocument.h"

using namespace qz;
using qz::test::Command;
using qz::test::Find;
using qz::test::ScriptedMessages;

namespace {

// This serves as the known-good action in every project opened here; it passes the pre-flight,
// unlike the "NOPE" text.
const std::string kLed = "LEDP : 3 : 2 : 2";

// The event loop runs until done returns true. The result is false after the timeout (8000 ms by
// default), so callers wrap it in ASSERT_TRUE to stop on a hang.
bool Wait(const std::function<bool()>& done, int ms = 8000) {
    return RunEventsUntil(done, ms);
}

// The code is kIrCodeDigits copies of one digit. IrPower('a') therefore differs from a library
// entry built with 'b', which makes the project's copy stale.
std::string IrPower(char digit) {
    IrAction power;
    power.libName = "TV";
    power.function = "Power";
    power.code = std::string(kIrCodeDigits, digit);
    return power.ToActionText();
}

// Members are built in declaration order: session needs ports, and window takes document and
// session by reference. Moving window above them would hand it unconstructed objects.
struct KeypadWindow : ::testing::Test {
    QTemporaryDir dir;
    test::FakePorts ports;
    ScriptedMessages messages;
    EditorDocument document{test::Layout(1)};
    KeypadSession session{ports.discovery()};
    MainWindow window{document, session, &messages};

    // Opens a project of key events holding `actions` (the file may hold what the pages refuse).
    void OpenProject(const std::vector<std::string>& actions) {
        // Key 0 and key 4 each get one key event. The actions are pushed straight into the slots,
        // without the editor's checks.
        Configuration config;
        for (int key : {0, 4}) {
            const int slot = config.AddEvent(key, kFamilyKey, key == 0 ? 0 : 1, 0);
            for (const std::string& a : actions) {
                config.keys[size_t(key)].slots[size_t(slot)].push_back(a);
            }
        }
        const QString path = dir.filePath(QStringLiteral("p.qzp"));
        // The project is opened from a file so that the document has a path, which the upload
        // history records.
        ASSERT_TRUE(SaveProject(path, config));
        ASSERT_TRUE(document.open(path).ok);
    }
    // This returns false if the simulator does not start or no ConnectSuccess arrives within 8
    // seconds. The upload log goes into the temporary folder, and the upload history appears
    // beside it.
    bool Connect(KeypadSimulator& sim) {
        if (!test::StartSimulator(sim)) {
            return false;
        }
        session.setFixedPort(sim.devicePath());
        session.setUploadLogPath(dir.filePath(QStringLiteral("log.txt")));
        window.connectKeypad();
        return Wait([&] { return session.status() == LinkStatus::ConnectSuccess; });
    }
    // Upload, answering the questions with `answers`; the progress box when one opened.
    CDlgProgress* Upload(std::deque<int> answers = {1}) {
        // The answers are queued for the questions the window asks. A null result means no
        // progress box opened, so the upload was refused before it began.
        messages.answers = std::move(answers);
        Command(window, QStringLiteral("Upload"))->trigger();
        return window.findChild<CDlgProgress*>(QStringLiteral("uploadProgress"));
    }
    // This counts the shown messages containing part, so tests can check that a message appeared
    // exactly once.
    int Shown(const QString& part) const {
        return int(std::count_if(messages.shown.begin(), messages.shown.end(),
                                 [&](const QString& s) { return s.contains(part); }));
    }
};

} // namespace

TEST_F(KeypadWindow, UploadRefusesFindingsAndAsksAboutStaleCopies) {
    KeypadSimulator sim;
    ASSERT_TRUE(Connect(sim));
    // This records the frames received up to now; an unchanged count later shows that the keypad
    // received nothing more.
    const int handshake = int(sim.receivedFrames().size());

    OpenProject({kLed, "NOPE : this is no action"});
    EXPECT_EQ(Upload(), nullptr);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("refused before erasing the keypad"));
    EXPECT_TRUE(messages.shown[0].contains("does not parse")) << messages.shown[0].toStdString();
    EXPECT_TRUE(messages.asked.isEmpty()); // not even "Clear all data?"

    // The library's Power has another code today.
    CIrLibSet tv;
    tv.libName = "TV";
    tv.entries = {MakeIrEntry("Power", std::string(kIrCodeDigits, 'b'))};
    ASSERT_TRUE(QDir().mkpath(LibraryFolder()));
    ASSERT_TRUE(SaveIrLibraryFile(LibraryFolder() + QStringLiteral("/TV.irr"), tv));
    OpenProject({kLed, IrPower('a')});
    // Answering 0 to the stale-copy question stops the upload before any frame is sent.
    EXPECT_EQ(Upload({0}), nullptr);
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_TRUE(messages.asked[0].contains("old copy of their library function"));
    EXPECT_TRUE(messages.asked[0].contains("\"Power\" of library \"TV\""));
    EXPECT_EQ(int(sim.receivedFrames().size()), handshake); // the keypad was not touched

    // Two questions are asked this time, and both get answer 1, so the upload goes ahead and
    // frames follow the handshake.
    ASSERT_NE(Upload({1, 1}), nullptr);
    ASSERT_TRUE(Wait([&] { return !session.uploading(); }));
    EXPECT_GT(int(sim.receivedFrames().size()), handshake);
    // LibraryFolder lies under the single QZCTR_HOME set in main, so a library left here would
    // still be there for the later tests.
    QFile::remove(LibraryFolder() + QStringLiteral("/TV.irr"));
}

struct CancelCase {
    const char* name;
    SimulatorOptions options;
    int cancelAfterFrame; // the plan's frame after which "Cancel" is pressed
    bool stillRuns;       // the settings frames go on for a moment after the cancel
};
void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture's window and simulator helpers are combined with a CancelCase parameter.
class CancelInTheBox : public KeypadWindow, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelInTheBox, EndsTheUploadWithinASecondAndTheBoxStaysUntilThen) {
    const CancelCase& c = GetParam();
    KeypadSimulator sim(c.options);
    ASSERT_TRUE(Connect(sim));
    OpenProject({kLed});
    bool pressed = false;
    QPointer<CDlgProgress> box;
    QElapsedTimer clock;
    // This fires once, on the chosen frame. It presses Cancel 100 ms later and starts the clock at
    // the press, which gives the cancel's duration. The box is the timer's context, so a destroyed
    // box drops the press.
    QObject::connect(&session.uploader(), &Uploader::frameSent, [&](int index) {
        if (index == c.cancelAfterFrame && !pressed) {
            pressed = true;
            QTimer::singleShot(100, box, [&] {
                clock.start();
                test::Press(*box, "cancel");
            });
        }
    });
    box = Upload();
    ASSERT_NE(box, nullptr);
    // The checks below are only meaningful after the press has happened.
    ASSERT_TRUE(Wait([&] { return clock.isValid(); }));
    if (c.stillRuns) {
        EXPECT_TRUE(session.uploading());
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(Find<QLabel>(*box, "stopping")->text().startsWith("Cancelling"));
    }
    // Whenever the upload still runs, its box is there to say so.
    bool boxWhileRunning = true;
    // The predicate runs on each pass of the event loop, so it records whether the box was visible
    // every time the upload was still running.
    ASSERT_TRUE(Wait([&] {
        boxWhileRunning = boxWhileRunning && (!session.uploading() || (box && box->isVisible()));
        return !session.uploading();
    }));
    // The upload must end within the uploader's grace period plus 500 ms of the press.
    EXPECT_LT(clock.elapsed(), Uploader::kCancelGraceMs + 500);
    EXPECT_TRUE(boxWhileRunning);
    EXPECT_TRUE(Wait([&] { return !box; }));
    EXPECT_EQ(Shown(QString::fromLatin1(texts::kUploadCancelled)), 1)
        << messages.shown.join('|').toStdString();
}

// EraseWait cancels after frame 0 against a keypad silent after the handshake, and the upload is
// not expected to still run. SettingsFrames cancels after frame 2 with 400 ms delays, and the
// upload keeps running for a moment. The case names become the test names.
INSTANTIATE_TEST_SUITE_P(
    During, CancelInTheBox,
    testing::Values(CancelCase{"EraseWait", test::SilentAfterHandshake(), 0, false},
                    CancelCase{"SettingsFrames", test::Delayed(400), 2, true}),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// Accessibility actions reach a button behind the modal box: the document itself says no.
TEST_F(KeypadWindow, NothingEditsTheProjectWhileItIsUploaded) {
    KeypadSimulator sim(test::Delayed(200));
    ASSERT_TRUE(Connect(sim));
    OpenProject({kLed});
    // This gives undo a step to revert, so a disabled undo shows the lock and not an empty
    // history.
    ASSERT_TRUE(document.addAction(QStringLiteral("RELY : 0 : 1 : 1")).done()); // one undo step
    const Configuration before = document.configuration();
    CDlgProgress* box = Upload();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(session.uploading());

    auto* clearAll = Find<QToolButton>(window, "clearAllEvents");
    // The accessibility action reaches the button even behind the modal box, so the only refusal
    // left is the document's own lock.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(clearAll);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(document.configuration() == before);
    EXPECT_EQ(Shown(QString::fromLatin1(kLockedText)), 1);
    QAction* undo = window.findChild<QAction*>(QStringLiteral("undo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    // Undo is triggered while disabled as well, to show the configuration still does not change.
    undo->trigger();
    EXPECT_TRUE(document.configuration() == before);

    test::Press(*box, "cancel");
    ASSERT_TRUE(Wait([&] { return !session.uploading(); }));
    // After the cancel, both undo and a real edit work again, which shows the lock was lifted.
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(document.clearAllEvents().done());
}

TEST_F(KeypadWindow, ALostPortDuringAnUploadIsToldOnce) {
    SimulatorOptions options;
    // A hangUpAfter of 10 makes the simulator drop the port partway through the upload.
    options.hangUpAfter = 10;
    KeypadSimulator sim(options);
    ASSERT_TRUE(Connect(sim));
    OpenProject({kLed});
    ASSERT_NE(Upload(), nullptr);
    ASSERT_TRUE(Wait([&] { return !session.uploading(); }));
    // The extra 100 ms lets a late duplicate message arrive, so that it would be counted.
    QTest::qWait(100);
    EXPECT_EQ(Shown(QString::fromLatin1(texts::kUploadPortLost)), 1)
        << messages.shown.join('|').toStdString();
}

// The editor's upload ends with the project's fingerprint (the one its report prints) and a line
// in the upload history beside the log; a failed upload too, with what ended it.
TEST_F(KeypadWindow, AnUploadTellsTheFingerprintAndKeepsAHistory) {
    KeypadSimulator sim;
    ASSERT_TRUE(Connect(sim));
    OpenProject({kLed});
    // The fingerprint is taken before the upload, from the same configuration that is sent.
    const QString fingerprint = ProjectFingerprint(document.configuration());
    ASSERT_NE(Upload(), nullptr);
    ASSERT_TRUE(Wait([&] { return !session.uploading(); }));
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(fingerprint))
        << window.statusBar()->currentMessage().toStdString();
    QFile history(dir.filePath(QStringLiteral("upload-history.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    // The history line has four tab-separated fields. The first is not checked, and the others are
    // the fingerprint, the project path and the outcome.
    const QList<QByteArray> fields = history.readLine().trimmed().split('\t');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[1], fingerprint.toLatin1());
    EXPECT_EQ(fields[2], dir.filePath(QStringLiteral("p.qzp")).toUtf8());
    EXPECT_EQ(fields[3], "complete");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('|').toStdString();
}

// The clear is timed once, by the session: its box closes when the clear ends, with one message.
TEST_F(KeypadWindow, AnUnconfirmedClearEndsWithItsBoxAndOneMessage) {
    KeypadSimulator sim(test::SilentAfterHandshake());
    ASSERT_TRUE(Connect(sim));
    // The keypad stays silent after the handshake and never confirms, so the clear ends by this
    // 400 ms timeout, checked every 50 ms.
    session.link().setClearTimeoutMs(400);
    session.setClearTickMs(50);
    messages.answers = {1};
    Command(window, QStringLiteral("Clear"))->trigger();
    QPointer<CDlgClearAll> box = window.findChild<CDlgClearAll*>(QStringLiteral("clearProgress"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(document.isLocked());
    // The document stays locked while the clear box is up. The box must close on its own within 3
    // seconds.
    EXPECT_TRUE(Wait([&] { return !box; }, 3000));
    QTest::qWait(100);
    EXPECT_FALSE(document.isLocked());
    ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join('|').toStdString();
    EXPECT_TRUE(messages.shown[0].contains("did not confirm the erase"));
}

int main(int argc, char** argv) {
    // The platform and QZCTR_HOME must be set before QApplication is constructed. The temporary
    // home lives until main returns, so all tests share it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("QZCTR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
