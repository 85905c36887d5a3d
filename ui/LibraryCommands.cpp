/*
 * LibraryCommands opens the IR and RS232 library editors as modal dialogs through IMessages::Exec.
 * Each editor opens either on the library and function the current page shows or on a file from
 * the library folder. After each editor closes, the pages reload their libraries and the page is
 * offered the library the editor ended on. updateFromLibraries compares the actions with the
 * library folder through StaleActionsDialog and applies the chosen updates as one document edit.
 */
#include "ui/LibraryCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

#include "io/Latin1.h"
#include "link/KeypadSession.h"
#include "store/Paths.h"
#include "ui/EditReport.h"
#include "ui/dialogs/StaleActionsDialog.h"
#include "ui/document/EditorDocument.h"
#include "ui/libraries/IrLibraryEditor.h"
#include "ui/libraries/Rs232LibraryEditor.h"
#include "ui/pages/ActionPagesPanel.h"
#include "ui/pages/IrPage.h"
#include "ui/pages/Rs232Page.h"

namespace qz {

LibraryCommands::LibraryCommands(EditorDocument& document, KeypadSession& session,
                                 ActionPagesPanel& pages, IMessages* messages, QMainWindow& window)
    : QObject(&window), m_document(document), m_session(session), m_pages(pages),
      m_messages(messages), m_window(window) {}

// With no IR page, both names stay empty and the editor opens on no library.
void LibraryCommands::openIrEditor() {
    QString lib;
    QString function;
    if (CPageView3Ir* page = m_pages.irPage()) {
        lib = page->libraryName();
        function = page->functionName();
    }
    openIrEditorOn(lib, function);
}

// Exec blocks until the editor closes. The libraries are then reloaded so the pages see what was
// saved. The page is offered editor.libraryName(), the library the editor ended on, which may
// differ from `lib`. Only the IR editor is given the session.
void LibraryCommands::openIrEditorOn(const QString& lib, const QString& function) {
    CDlgIREditLib editor(lib, function, *m_messages, &m_session, &m_document.configuration(),
                         &m_window);
    m_messages->Exec(editor);
    m_pages.reloadLibraries();
    if (CPageView3Ir* page = m_pages.irPage()) {
        page->offerLibrary(editor.libraryName());
    }
}

void LibraryCommands::openRs232Editor() {
    QString lib;
    QString function;
    if (CPageView3Rs232* page = m_pages.rs232Page()) {
        lib = page->libraryName();
        function = page->functionName();
    }
    openRs232EditorOn(lib, function);
}

void LibraryCommands::openRs232EditorOn(const QString& lib, const QString& function) {
    CDlgRs232EditLib editor(lib, function, *m_messages, &m_document.configuration(), &m_window);
    m_messages->Exec(editor);
    m_pages.reloadLibraries();
    if (CPageView3Rs232* page = m_pages.rs232Page()) {
        page->offerLibrary(editor.libraryName());
    }
}

// The comparison ignores case: "Codes.IRR" counts as a library, and "codes.txt" does not.
bool LibraryCommands::IsLibraryFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("irr") || suffix == QLatin1String("rss");
}

// Any suffix other than irr is treated as RS232. The canonical paths resolve links and "..", so a
// file reached by another path into the library folder is still accepted.
bool LibraryCommands::openLibraryFile(const QString& path) {
    const QFileInfo file(path);
    const bool ir = file.suffix().toLower() == QLatin1String("irr");
    // The editors work on the libraries of the library folder, by name; a file elsewhere would be
    // edited under a name that finds another file.
    const auto name = latin1::LibraryNameOfFile(file.fileName(), ir ? ".irr" : ".rss");
    const QString folder = LibraryFolder();
    if (!name || !file.isFile() ||
        QDir(file.absolutePath()).canonicalPath() != QDir(folder).canonicalPath()) {
        m_messages->Show(QStringLiteral("Libraries are opened from the library folder:\n%1\n"
                                        "Copy %2 there to use it.")
                             .arg(QDir::toNativeSeparators(folder), file.fileName()));
        return false;
    }
    if (ir) {
        openIrEditorOn(latin1::ToQString(*name), QString());
    } else {
        openRs232EditorOn(latin1::ToQString(*name), QString());
    }
    return true;
}

// When nothing has changed, only the message is shown and the dialog never opens. A cancelled
// dialog leaves the document untouched. The status line appears only when ReportEdit returns true,
// and it shows result.position as the number of actions.
void LibraryCommands::updateFromLibraries() {
    StaleActionsDialog dialog(m_document.configuration(), LibraryFolder(), &m_window);
    if (dialog.report().changed.empty()) {
        m_messages->Show(QStringLiteral("Every IR and RS232 action matches its library."));
        return;
    }
    if (m_messages->Exec(dialog) != QDialog::Accepted) {
        return;
    }
    const EditResult result = m_document.replaceActions(
        dialog.chosenUpdates(), QStringLiteral("Update actions from libraries"));
    if (ReportEdit(*m_messages, result)) {
        m_window.statusBar()->showMessage(
            QStringLiteral("%1 action(s) updated from their libraries.").arg(result.position),
            8000);
    }
}

} // namespace qz
