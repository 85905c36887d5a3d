#pragma once
#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QPrinter;
class QWidget;

namespace qz {

class EditorDocument;
class IMessages;
struct SiteReport;

// File › "Export report…" (PDF, HTML or CSV by the extension chosen) and "Print…" (with a
// print preview) of the handover report of the open project.
class ReportCommands : public QObject {
    Q_OBJECT
  public:
    // `messages` gives the window's current message seam (tests replace it).
    ReportCommands(EditorDocument& document, std::function<IMessages*()> messages, QWidget& window);

    void addTo(QMenu* file);
    // Asks for a file and writes the report to it; false when cancelled or failed (said).
    bool exportReport();
    // Opens the print preview; the printer prints what it shows.
    void print();
    // The report of the document as it is now (also for an unsaved project).
    SiteReport currentReport() const;
    // Paints the report on the printer (the preview's and the print's painting).
    void paintOn(QPrinter* printer) const;

  private:
    EditorDocument& m_document;
    std::function<IMessages*()> m_messages;
    QWidget& m_window;
};

} // namespace qz
