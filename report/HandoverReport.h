#pragma once
// The handover pack of one or more keypads: what the report says, built once from the
// configuration and written as HTML, PDF (or any paged device: a printer) and CSV. Every text
// an integrator sees in the editor (event names and data, action types and summaries, key names)
// comes from the same functions the editor's lists use, so the report cannot tell another story.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

#include "model/Configuration.h"
#include "model/KeyLayout.h"

class QPagedPaintDevice;

namespace qz {

// One keypad of the site as the report gets it.
struct ReportInput {
    Configuration config;
    QString path; // the project file; empty for a project never saved
};

// The program's version as the cover names it.
QString ReportProgramVersion();

struct ReportOptions {
    QString libraryFolder; // empty: the libraries are not compared
    QDateTime date = QDateTime::currentDateTime();
    QString version = ReportProgramVersion();
};

struct ReportKey {
    int key = 0;    // 0..35
    QString number; // "1" .. "36"
    QString name;   // as the key panel shows it (8-bit text, see ShownText)
    QString label;
    QByteArray nameBytes; // the name as it is sent, 4 bytes
    int group = 0;
    int led = 0;
    int style = 0;
    int events = 0;
    KeyPoint at; // in the key panel's layout; not shown when the model has no such key
};

struct ReportAction {
    int row = 0; // from 1, as the action list numbers them
    QString type;
    QString summary;
    int port = -1; // 0..2 for the actions that use a port
};

struct ReportEvent {
    int key = 0;
    int slot = 0;
    QString keyText; // "Key5", as the event list shows it
    QString name;    // "Press" ...
    QString data;
    std::vector<ReportAction> actions;
};

struct ReportPort {
    QString name;         // "Port 1"
    QString accepts;      // "RS232 and IR", "RS232", "IR", "none" in this port mode
    QStringList users;    // "Key5 Press, row 2 (RS232)"
    QStringList settings; // distinct RS232 line settings used on the port
    bool conflict() const { return settings.size() > 1; }
};

struct ReportLine {
    QString name;      // "Relay 1", "I/O 2"
    QStringList users; // "Key5 Press: Port 1 On"
};

struct ReportLibraryUse {
    QString kind; // "IR" or "RS232"
    QString library;
    QString function;
    int uses = 0;
    QString state; // "up to date", "stale", "function missing", ...
};

struct ReportLoop {
    QString from; // "Key5 Press"
    QString id;   // the keypad ID it sends to
    QString key;  // the key it sends to
};

struct KeypadReport {
    QString fileName; // the project file's name; "(unsaved)"
    QString path;
    QString model;    // "QRM-K6"
    QString portMode; // "RS232(1),(2)"; "" for a model without one
    int id = 0;
    int deviceModel = 0;
    int programmedKeys = 0;
    int eventCount = 0;
    int actionCount = 0;
    QString fingerprint;
    std::vector<ReportKey> keys; // every key the model has
    std::vector<ReportEvent> events;
    std::vector<ReportPort> ports;
    std::vector<ReportLine> lines;
    std::vector<ReportLibraryUse> libraries;
    std::vector<ReportLoop> loops;
    // What the reader must know: names that cannot be printed as they are, unreadable libraries.
    QStringList notes;
};

struct SiteReport {
    QDateTime date;
    QString version;
    std::vector<KeypadReport> keypads;
};

// 8-bit text as the editor shows it, one byte a character; a control character, which no font
// shows, is written as "\xNN" so that nothing disappears from the page.
QString ShownText(std::string_view bytes);
bool HasUnshownCharacters(std::string_view bytes);

KeypadReport BuildKeypadReport(const ReportInput& input, const QString& libraryFolder);
SiteReport BuildSiteReport(const std::vector<ReportInput>& inputs, const ReportOptions& options);

// The report as one self-contained HTML file (styles inline, the key sheet as inline SVG).
QByteArray ReportToHtml(const SiteReport& report);

// CSV: one file with a first column naming the table ("keys", "actions", "engraving"), then the
// keypad's file name, then the table's own columns; RFC 4180 quoting, UTF-8, CRLF line ends.
QByteArray ReportToCsv(const SiteReport& report);

// Paints the report on a paged device (a QPdfWriter, a QPrinter) in its page size: per keypad
// a cover page with the key sheet to scale, then the events, the wiring, the libraries and the
// loop. False with `error` when the device cannot be painted on.
bool PaintReport(const SiteReport& report, QPagedPaintDevice* device, QString* error = nullptr);

enum class ReportPage { A4, Letter };
// Writes the file in the format its extension names (.pdf, .html, .htm, .csv).
bool WriteReportFile(const SiteReport& report, const QString& path, ReportPage page,
                     QString* error = nullptr);
// The format of a path by its extension: "pdf", "html", "csv", or empty.
QString ReportFormatOf(const QString& path);

} // namespace qz
