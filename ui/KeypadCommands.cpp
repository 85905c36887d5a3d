/*
 * KeypadCommands turns the Connection menu entries into calls on the KeypadSession, and turns the
 * session's signals back into the status label, the progress boxes, messages and the document
 * lock. Upload and clear each open a window-modal box, held through a QPointer, before the session
 * starts work. The session's progress signals feed that box while it exists, and its finished
 * signals close it and report the outcome. followBusy runs on every state change and at the end of
 * every upload, so the project is locked exactly while the keypad reads or erases it. The
 * fingerprint taken when an upload starts is kept until onUploadFinished puts it into the history
 * and the messages.
 */
#include "ui/KeypadCommands.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QUndoStack>

#include "library/Preflight.h"
#include "link/KeypadSession.h"
#include "link/Uploader.h"
#include "model/UploadPlan.h"
#include "report/Fingerprint.h"
#include "store/Paths.h"
#include "ui/dialogs/Messages.h"
#include "ui/dialogs/SmallDialogs.h"
#include "ui/document/EditorDocument.h"

namespace qz {

// The object is parented to the window, so Qt deletes it with the window. Every connection below
// uses `this` as its context, so no slot runs after this object is gone.
KeypadCommands::KeypadCommands(EditorDocument& document, KeypadSession& session,
                               IMessages* messages, QMainWindow& window)
    : QObject(&window), m_document(document), m_session(session), m_messages(messages),
      m_window(window) {
    // The label has no parent here; it gets one when MainWindow::buildRight puts statusLabel()
    // into its layout.
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAccessibleName(QStringLiteral("Dev State:"));

    connect(&m_session, &KeypadSession::statusChanged, this, [this] { onStatus(); });
    // The label is refreshed however the connect phase ends; only a Done end also adds a
    // five-second line to the status bar.
    connect(&m_session, &KeypadSession::connectFinished, this, [this](PhaseEnd reason) {
        onStatus();
        if (reason == PhaseEnd::Done) {
            m_window.statusBar()->showMessage(QStringLiteral("Connected to the keypad."), 5000);
        }
    });
    connect(&m_session, &KeypadSession::message, this,
            [this](const QString& text, const QString& detail) {
                // The detail is added after a blank line only when it is not empty, so a message
                // with no detail shows as the plain text.
                m_messages->Show(detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail);
            });
    connect(&m_session, &KeypadSession::uploadProgress, this, [this](int position, int) {
        // The boxes delete themselves on close (WA_DeleteOnClose), which nulls the QPointer, so
        // progress that arrives after the user closed the box is dropped here.
        if (m_progress) {
            m_progress->setPosition(position);
        }
    });
    connect(&m_session, &KeypadSession::uploadStopping, this, [this](const QString& doing) {
        if (m_progress) {
            m_progress->setStopping(doing);
        }
    });
    connect(&m_session, &KeypadSession::clearProgress, this,
            [this](int tick, int ticks, int answers) {
                if (m_clearBox) {
                    m_clearBox->setProgress(tick, ticks, answers);
                }
            });
    // The project stays as the keypad reads it: no edit comes in while an upload or a clear runs.
    connect(&m_session, &KeypadSession::stateChanged, this, [this] { followBusy(); });
    // Qt calls slots of one signal in the order they were connected, so followBusy unlocks the
    // document before onUploadFinished shows its messages.
    connect(&m_session, &KeypadSession::uploadFinished, this, [this] { followBusy(); });
    connect(&m_session, &KeypadSession::uploadFinished, this, &KeypadCommands::onUploadFinished);
    connect(&m_session, &KeypadSession::clearFinished, this, &KeypadCommands::onClearFinished);
    // The label is refreshed first so that it shows the lost state when the status bar line
    // appears.
    connect(&m_session, &KeypadSession::connectionLost, this, [this] {
        onStatus();
        m_window.statusBar()->showMessage(QStringLiteral("The keypad's port went away."), 8000);
    });
}

// The USB entry is checkable, but its check mark is set only by onStatus from the session's
// status. The onStatus call at the end sets it at once, in case the session is already connected.
void KeypadCommands::addTo(QMenu* connection) {
    m_usbAction =
        connection->addAction(QStringLiteral("USB"), this, &KeypadCommands::connectKeypad);
    m_usbAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    m_usbAction->setCheckable(true);
    connection->addAction(QStringLiteral("Disconnect"), this,
                          [this] { m_session.disconnectKeypad(); });
    connection->addSeparator();
    connection->addAction(QStringLiteral("Upload"), QKeySequence(Qt::CTRL | Qt::Key_U), this,
                          &KeypadCommands::upload);
    connection->addAction(QStringLiteral("Clear"), this, &KeypadCommands::clear);
    // The session's unusual() is reached only after the user answers yes.
    connection->addAction(QStringLiteral("Unusual"), this, [this] {
        if (m_messages->Ask(QStringLiteral("Unusual the machine,\rare you sure ? "),
                            QStringLiteral("Dialog"))) {
            m_session.unusual();
        }
    });
    onStatus();
}

// The busy condition matches the lock MainWindow gives the simulate dock. Undo and redo are found
// by the object names "undo" and "redo" that MainWindow::buildMenus gives them. When the lock
// lifts, each one follows the stack's canUndo or canRedo rather than simply turning back on.
void KeypadCommands::followBusy() {
    const bool busy = m_session.uploading() || m_session.state() == LinkState::Clearing;
    m_document.setLocked(busy);
    // Undo and redo change the project too; the stack would enable them again when it changes,
    // which it cannot while locked.
    QUndoStack* stack = m_document.undoStack();
    for (QAction* action : m_window.findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("undo")) {
            action->setEnabled(!busy && stack->canUndo());
        } else if (action->objectName() == QLatin1String("redo")) {
            action->setEnabled(!busy && stack->canRedo());
        }
    }
}

void KeypadCommands::onStatus() {
    m_status->setText(m_session.statusText());
    if (m_usbAction) {
        m_usbAction->setChecked(m_session.status() == LinkStatus::ConnectSuccess);
    }
}

// The candidate list is checked first, so an empty search ends with a message instead of a connect
// attempt.
void KeypadCommands::connectKeypad() {
    if (m_session.candidates().isEmpty()) {
        m_messages->Show(QStringLiteral("can't not Find USB\n\nNo keypad is plugged in: connect "
                                        "its USB cable and try again."),
                         QStringLiteral("USB"));
        return;
    }
    m_session.connectKeypad();
}

// There are three gates before the erase: the session's blocker, then the user's confirmation,
// then the box. The box is opened and held in m_clearBox before clear() runs, so progress emitted
// from the start finds it. open() does not block, unlike exec().
void KeypadCommands::clear() {
    const LinkRefusal refusal = m_session.clearBlocker();
    if (refusal != LinkRefusal::None) {
        m_messages->Show(RefusalText(refusal));
        return;
    }
    if (!m_messages->Ask(
            QStringLiteral("Clear all the parameters of the machine,\rare you sure ? "),
            QStringLiteral("Dialog"))) {
        return;
    }
    auto* box = new CDlgClearAll(&m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("clearProgress"));
    m_clearBox = box;
    box->setWindowModality(Qt::WindowModal);
    box->open();
    if (!m_session.clear()) {
        box->finish(); // refused or the port lost at once: told through the session's message
    }
}

// The box is closed for every end. Only a Done end gets a message here, because the link has
// already reported the others.
void KeypadCommands::onClearFinished(PhaseEnd reason) {
    if (m_clearBox) {
        m_clearBox->finish();
    }
    // A clear that did not end well has been told by the link (no confirmation in time, the
    // port lost); one message per event.
    if (reason == PhaseEnd::Done) {
        m_messages->Show(QStringLiteral("Clear done: the keypad confirmed the erase."),
                         QStringLiteral("Clear"));
    }
}

// Each check here can stop the upload before anything is erased, in this order: the session's
// blocker, the pre-flight findings, the user's choice on stale library copies, and then the erase
// confirmation. Every refusal except EventsTooLong stops at the blocker; EventsTooLong goes on to
// the pre-flight and the session's upload.
void KeypadCommands::upload() {
    const Configuration& config = m_document.configuration();
    const UploadPlan plan = BuildUploadPlan(config);
    const LinkRefusal refusal = m_session.uploadBlocker(plan);
    if (refusal != LinkRefusal::None && refusal != LinkRefusal::EventsTooLong) {
        m_messages->Show(RefusalText(refusal));
        return;
    }
    // The pre-flight qzctl runs too: findings refuse, stale library copies are the user's call.
    const Preflight preflight = RunPreflight(config, LibraryFolder());
    if (preflight.refused()) {
        m_messages->Show(QStringLiteral("The upload was refused before erasing the keypad: the "
                                        "project has %1 finding(s). Correct them and upload "
                                        "again.\n\n")
                                 .arg(preflight.refusals.size()) +
                             FindingLines(config, preflight.refusals).join(QLatin1Char('\n')),
                         QStringLiteral("Upload"));
        return;
    }
    if (preflight.hasStale() &&
        !m_messages->Ask(QStringLiteral("%1 action(s) hold an old copy of their library "
                                        "function:\n\n%2\n\nUpload them as they are? (Edit › "
                                        "\"Update actions from libraries\" brings them up to "
                                        "date.)")
                             .arg(preflight.stale.size())
                             .arg(FindingLines(config, preflight.stale).join(QLatin1Char('\n'))),
                         QStringLiteral("Upload"))) {
        return;
    }
    if (!m_messages->Ask(QStringLiteral("Clear all data? \r\nYes or No ?"),
                         QStringLiteral("Dialog"))) {
        return;
    }
    // As with clear, the box exists and m_progress points to it before upload() starts. The box's
    // Cancel goes straight to the session.
    auto* box = new CDlgProgress(config, &m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("uploadProgress"));
    m_progress = box;
    connect(box, &CDlgProgress::cancelRequested, &m_session, &KeypadSession::cancelUpload);
    box->setWindowModality(Qt::WindowModal);
    box->open();
    // The member keeps the fingerprint until onUploadFinished, which writes it into the history
    // line and the messages.
    m_uploadFingerprint = ProjectFingerprint(config); // of the project as it is sent
    m_session.upload(plan); // a refusal ends in onUploadFinished like every upload
}

// A Refused outcome only shows its message and writes no history. Any other outcome appends a
// history line, but only when the session has an upload log path; the history file lies beside
// that log. The line says "complete" only for a Completed outcome that the keypad confirmed, and
// otherwise holds UploadSummary(result). A confirmed upload gets a ten-second status line, plus a
// warning if the log was asked for but not written. Anything else becomes a message that carries
// the fingerprint.
void KeypadCommands::onUploadFinished(const UploadResult& result) {
    if (m_progress) {
        m_progress->finish();
    }
    if (result.outcome == UploadResult::Refused) {
        m_messages->Show(result.message, QStringLiteral("Upload"));
        return;
    }
    // The fingerprint the project's report prints, and a line in the upload history.
    const bool complete = result.outcome == UploadResult::Completed && result.confirmedByKeypad();
    QString historyError;
    if (!m_session.uploadLogPath().isEmpty() &&
        !AppendUploadHistory(UploadHistoryPathBeside(m_session.uploadLogPath()),
                             {QDateTime::currentDateTime(), m_uploadFingerprint, m_document.path(),
                              complete ? QStringLiteral("complete") : UploadSummary(result)},
                             &historyError)) {
        m_messages->Show(historyError, QStringLiteral("Upload"));
    }
    if (result.confirmedByKeypad()) {
        m_window.statusBar()->showMessage(QStringLiteral("Upload complete: %1 frames sent, every "
                                                         "one answered. Fingerprint %2.")
                                              .arg(result.framesSent)
                                              .arg(m_uploadFingerprint),
                                          10000);
        // A log was asked for and is missing or incomplete: the upload itself is fine.
        if (!m_session.uploadLogPath().isEmpty() && !result.logWritten) {
            m_messages->Show(QStringLiteral("The upload is complete, but the upload log is "
                                            "incomplete.\n\n") +
                                 result.logError,
                             QStringLiteral("Upload"));
        }
        return;
    }
    // Anything short of a confirmed upload is a warning to acknowledge, not a fading line.
    QString text = result.message.isEmpty() ? UploadSummary(result) : result.message;
    if (text.isEmpty()) {
        text = UploadSummary(result);
    }
    m_messages->Show(text + QStringLiteral("\n\nFingerprint %1.").arg(m_uploadFingerprint),
                     QStringLiteral("Upload"));
}

} // namespace qz
