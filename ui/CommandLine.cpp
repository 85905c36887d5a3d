#include "ui/CommandLine.h"

#include <QCoreApplication>

namespace qz {

void DescribeEditorCommandLine(QCommandLineParser& parser, const EditorOptions& options) {
    parser.setApplicationDescription(
        QStringLiteral("Configuration editor for the keypad controller"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.port);
    parser.addOption(options.simulate);
    parser.addPositionalArgument(QStringLiteral("project"),
                                 QStringLiteral("A .qzp project to open."),
                                 QStringLiteral("[project]"));
}

bool AnswersWithoutWindow(int argc, char** argv) {
    // Read from the words themselves: the options of Qt's own (-platform, -style) are not known
    // before the application exists, and must still reach it.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--") {
            return false;
        }
        if (arg == "--port" || arg == "-port") {
            ++i; // its path, whatever it looks like
            continue;
        }
        if (arg == "-h" || arg == "-?" || arg == "--help" || arg == "--help-all" || arg == "-v" ||
            arg == "--version") {
            return true;
        }
    }
    return false;
}

int AnswerWithoutWindow(int argc, char** argv) {
    // A core application is enough to print the help and the version; the widgets' one would
    // need a display and abort without one.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qzctr"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QZCTR_VERSION));
    QCommandLineParser parser;
    const EditorOptions options;
    DescribeEditorCommandLine(parser, options);
    parser.process(app); // prints and exits for --help, --version and a fault
    return 0;
}

} // namespace qz
