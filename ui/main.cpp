// qzctr: the editor.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "io/FileName.h"
#include "link/KeypadSession.h"
#include "link/KeypadSimulator.h"
#include "link/SerialTransport.h"
#include "model/Configuration.h"
#include "store/FileTypes.h"
#include "store/Paths.h"
#include "store/Settings.h"
#include "ui/CommandLine.h"
#include "ui/MainWindow.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/document/EditorDocument.h"

int main(int argc, char** argv) {
    // --help, --version and a mistyped option are answered on the terminal, with or without a
    // display.
    if (qz::AnswersWithoutWindow(argc, argv)) {
        return qz::AnswerWithoutWindow(argc, argv);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qzctr"));
    QApplication::setApplicationVersion(QStringLiteral(QZCTR_VERSION));

    QCommandLineParser parser;
    const qz::EditorOptions options;
    qz::DescribeEditorCommandLine(parser, options);
    const QCommandLineOption& portOption = options.port;
    const QCommandLineOption& simulateOption = options.simulate;
    parser.process(app);

    // The port and the project as the bytes they were given: Qt's own decoding of the arguments
    // would lose a name that is not UTF-8.
    QByteArray rawPort;
    QStringList positional;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if ((arg == "--port" || arg == "-port") && i + 1 < argc) {
            rawPort = QByteArray(argv[++i]);
        } else if (arg.startsWith("--port=")) {
            rawPort = arg.mid(7);
        } else if (!arg.startsWith('-')) {
            positional << qz::io::DecodeFileName(arg);
        }
    }

    qz::Configuration config;
    qz::ReadSettings(config);

    qz::EditorDocument document(config);
    // The ports from sysfs where there is one (a tenth of the system's own scan), read after the
    // window shows and again only when the kernel reports a change.
    const QString sysfs = QStringLiteral("/sys");
    qz::KeypadSession session{
        qz::PortDiscovery(sysfs, [sysfs] { return qz::ListSysfsOrSystemPorts(sysfs); }), nullptr,
        qz::KeypadSession::Watching::Later};
    session.setUploadLogPath(qz::UploadLogPath());
    qz::KeypadSimulator simulator;
    if (parser.isSet(simulateOption)) {
        QString error;
        if (!simulator.start(&error)) {
            qCritical("qzctr: the simulated keypad did not start: %s", qPrintable(error));
            return 1;
        }
        session.setFixedPort(simulator.devicePath());
    } else if (parser.isSet(portOption)) {
        QString error;
        const QString path = qz::PortPathFromBytes(
            rawPort.isEmpty() ? parser.value(portOption).toLocal8Bit() : rawPort, &error);
        if (path.isEmpty()) {
            qCritical("qzctr: %s", qPrintable(error));
            return 1;
        }
        session.setFixedPort(path);
    }
    qz::MainWindow window(document, session);
    window.show();
    // The project and the connection come after the window is on screen, so a slow file or port
    // never keeps the window from showing.
    const bool connect = parser.isSet(simulateOption) || parser.isSet(portOption);
    QTimer::singleShot(0, &window, [&window, &session, positional, connect] {
        session.watcher().watchKernelEvents(); // polls where the kernel's events cannot be had
        session.startWatching();
        // The dialogs' icon; the window has its own.
        QApplication::setWindowIcon(qz::ProgramIcon());
        qz::RegisterFileTypes(); // per user, when the program is not installed system-wide
        if (!positional.isEmpty()) {
            window.openFile(positional.constFirst());
        }
        if (connect) {
            window.connectKeypad();
        }
    });
    return app.exec();
}
