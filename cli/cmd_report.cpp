// report: the handover pack of one keypad, or of a site of several, as PDF, HTML or CSV.
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

#include "CliPaths.h"
#include "Commands.h"
#include "io/Latin1.h"
#include "report/HandoverReport.h"
#include "store/Paths.h"
#include "store/ProjectJson.h"

namespace qzctl {

namespace {

const char kReportUsage[] =
    "usage: qzctl report PROJECT... [-o FILE] [--page a4|letter] [--library DIR]\n"
    "Writes the handover report of the projects (.qzp or .json): cover with fingerprint, key\n"
    "sheet, events and actions, ports and wiring, libraries, loop. The format is the extension\n"
    "of FILE: .pdf (default PROJECT.pdf beside the first project), .html or .csv. Several\n"
    "projects make one report for the site, one section per keypad.\n"
    "  -o FILE         the report file\n"
    "  --page SIZE     the PDF's paper, a4 (default) or letter\n"
    "  --library DIR   the library folder the project's library copies are compared with\n"
    "                  (default: the program's library folder)\n"
    "Exit status 0 when the report was written; 1 when it could not be written or a project\n"
    "cannot be read; 2 for bad arguments or a damaged project.\n";

// Prints the reason, when there is one, on its own "qzctl:" line ahead of the usage text on
// stderr, and gives kBadInput, so every argument fault ends with the same status.
int Usage(const char* why) {
    if (why) {
        std::fprintf(stderr, "qzctl: %s\n", why);
    }
    std::fputs(kReportUsage, stderr);
    return kBadInput;
}

// Fonts and the PDF writer need a GUI application; qzctl never shows a window, so it needs no
// display either.
std::unique_ptr<QGuiApplication> EnsureGuiApplication() {
    // An application that already exists is reused; the nullptr then tells CmdReport there is
    // nothing of its own to destroy.
    if (QCoreApplication::instance()) {
        return nullptr;
    }
    // Set before the QGuiApplication is built, because the platform plugin is chosen in its
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps references to argc and argv for its whole life, which
    // outlasts this function.
    static int argc = 1;
    static char name[] = "qzctl";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int CmdReport(int argc, char** argv) {
    // Kept in app until CmdReport returns, so the GUI application lives through loading, building
    // and writing the report.
    auto app = EnsureGuiApplication();
    QCommandLineParser parser;
    // With this mode a single-dash word such as -page is read as the long option --page and not as
    // the letters p, a, g, e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption output({"o", "output"}, "report file", "FILE");
    const QCommandLineOption page("page", "paper", "SIZE", "a4");
    const QCommandLineOption library("library", "library folder", "DIR");
    const QCommandLineOption help({"h", "help"}, "help");
    parser.addOptions({output, page, library, help});
    // The arguments keep every byte of a file name (Qt's own would turn non-UTF-8 bytes into
    // U+FFFD and name a file that is not there).
    QStringList arguments{QStringLiteral("qzctl report")};
    // The first list entry stands for the program name, which QCommandLineParser skips; argv here
    // holds only the report's own arguments.
    for (int i = 0; i < argc; ++i) {
        arguments << ArgPath(argv[i]);
    }
    if (!parser.parse(arguments)) {
        return Usage(Local(parser.errorText()).constData());
    }
    if (parser.isSet(help)) {
        std::fputs(kReportUsage, stdout);
        return kOk;
    }
    const QStringList projects = parser.positionalArguments();
    if (projects.isEmpty()) {
        return Usage("report needs at least one project");
    }
    const QString paper = parser.value(page).toLower();
    if (paper != QLatin1String("a4") && paper != QLatin1String("letter")) {
        return Usage("--page takes a4 or letter");
    }
    QString target = parser.value(output);
    // The default target is the first project's folder and complete base name with .pdf, e.g.
    // site/hall.v2.qzp gives site/hall.v2.pdf.
    if (target.isEmpty()) {
        const QFileInfo first(projects.front());
        target = first.dir().filePath(first.completeBaseName() + QStringLiteral(".pdf"));
    }
    // Checked before any project is loaded, so a wrong extension is refused without reading a
    // file.
    if (qz::ReportFormatOf(target).isEmpty()) {
        return Usage("the report file must end in .pdf, .html or .csv");
    }

    std::vector<qz::ReportInput> inputs;
    for (const QString& path : projects) {
        qz::ReportInput input;
        QString error;
        // The first project that fails ends the command and no report is written: an unreadable
        // file gives kFailed, a damaged one kBadInput.
        switch (qz::LoadProjectAny(path, input.config, &error)) {
        case qz::LoadStatus::Loaded:
            break;
        case qz::LoadStatus::Unreadable:
            std::fprintf(stderr, "qzctl: %s\n", Local(error).constData());
            return kFailed;
        case qz::LoadStatus::Damaged:
            std::fprintf(stderr, "qzctl: %s\n", Local(error).constData());
            return kBadInput;
        }
        input.path = path;
        inputs.push_back(std::move(input));
    }
    qz::ReportOptions options;
    // An explicit --library folder wins; otherwise the program's own library folder is used.
    options.libraryFolder = parser.isSet(library) ? parser.value(library) : qz::LibraryFolder();
    const qz::SiteReport site = qz::BuildSiteReport(inputs, options);
    QString error;
    if (!qz::WriteReportFile(site, target,
                             paper == QLatin1String("letter") ? qz::ReportPage::Letter
                                                              : qz::ReportPage::A4,
                             &error)) {
        std::fprintf(stderr, "qzctl: %s\n", Local(error).constData());
        return kFailed;
    }
    // Fingerprints and notes go to stdout only once the file was written, one block per keypad of
    // the site.
    for (const qz::KeypadReport& k : site.keypads) {
        // The path goes through Local, the fingerprint as Latin-1 and the notes below as UTF-8.
        std::printf("%s: fingerprint %s\n", Local(k.path).constData(),
                    k.fingerprint.toLatin1().constData());
        for (const QString& note : k.notes) {
            std::printf("  note: %s\n", note.toUtf8().constData());
        }
    }
    std::printf("report: %s\n", Local(target).constData());
    return kOk;
}

} // namespace qzctl
