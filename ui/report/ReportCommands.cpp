/*
 * Builds the handover report of the project open in the editor and offers it on the File menu as
 * an export to a file or a printout with preview. Both paths go through currentReport, which
 * passes the document's current configuration and path to BuildSiteReport as a single input.
 * Export asks for a file name through the message seam and writes with WriteReportFile. Printing
 * opens a preview whose paint requests call paintOn. Failures reach the user through IMessages,
 * fetched from the callback each time it is needed.
 */
#include "ui/report/ReportCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "report/HandoverReport.h"
#include "store/Paths.h"
#include "ui/dialogs/Messages.h"
#include "ui/document/EditorDocument.h"

namespace qz {

// The window is the QObject parent, so these commands are deleted with it. That keeps the held
// window reference valid for the object's whole life.
ReportCommands::ReportCommands(EditorDocument& document, std::function<IMessages*()> messages,
                               QWidget& window)
    : QObject(&window), m_document(document), m_messages(std::move(messages)), m_window(window) {}

void ReportCommands::addTo(QMenu* file) {
    QAction* exporting =
        file->addAction(QStringLiteral("Export &report..."), this, [this] { exportReport(); });
    exporting->setObjectName(QStringLiteral("exportReport"));
    QAction* printing = file->addAction(QStringLiteral("&Print..."), QKeySequence::Print, this,
                                        [this] { print(); });
    printing->setObjectName(QStringLiteral("printReport"));
}

SiteReport ReportCommands::currentReport() const {
    ReportInput input;
    input.config = m_document.configuration();
    input.path = m_document.path();
    ReportOptions options;
    options.libraryFolder = LibraryFolder();
    return BuildSiteReport({input}, options);
}

bool ReportCommands::exportReport() {
    IMessages* messages = m_messages();
    const QString project = m_document.path();
    // Example: a project at /work/site.qz suggests /work/site.pdf in the same folder. An unsaved
    // project has an empty path and gets no suggestion.
    const QString suggested =
        project.isEmpty() ? QString()
                          : QFileInfo(project).dir().filePath(
                                QFileInfo(project).completeBaseName() + QStringLiteral(".pdf"));
    QString path =
        messages->SaveFileName(QStringLiteral("Export report"), suggested,
                               QStringLiteral("PDF (*.pdf);;HTML (*.html *.htm);;CSV (*.csv)"));
    // An empty name means the user cancelled. Nothing is written and nothing is shown.
    if (path.isEmpty()) {
        return false;
    }
    if (ReportFormatOf(path).isEmpty()) {
        path += QStringLiteral(".pdf"); // a name without a known extension gets the PDF
    }
    QString error;
    // The report is built at this moment, so unsaved edits are in it. Files always use A4 pages.
    if (!WriteReportFile(currentReport(), path, ReportPage::A4, &error)) {
        messages->Show(error, QStringLiteral("Export report"));
        return false;
    }
    return true;
}

void ReportCommands::paintOn(QPrinter* printer) const {
    QString error;
    if (!PaintReport(currentReport(), printer, &error)) {
        m_messages()->Show(error, QStringLiteral("Print"));
    }
}

void ReportCommands::print() {
    auto* preview = new QPrintPreviewDialog(&m_window);
    // The preview is parented to the window and would otherwise live until the window goes;
    // deleting it on close frees each preview as it is dismissed.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setObjectName(QStringLiteral("printPreview"));
    preview->setAccessibleName(QStringLiteral("Print preview of the report"));
    preview->setWindowTitle(QStringLiteral("Print report"));
    // Every paint request from the preview, including the final print, calls paintOn, which
    // rebuilds the report from the document as it is then.
    connect(preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { paintOn(printer); });
    preview->open(); // not exec(): the event loop keeps running
}

} // namespace qz
