// qzctr answers --help and --version on a terminal without a display, as a program started over
// ssh or from a build script is.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <ostream>

namespace {

struct Question {
    const char* args;
    const char* answer; // what the standard output begins with
};

// The arguments name the case (a test name without addresses in it).
void PrintTo(const Question& q, std::ostream* os) {
    *os << '"' << q.args << '"';
}

class EditorCommandLine : public ::testing::TestWithParam<Question> {};

TEST_P(EditorCommandLine, AnswersWithoutADisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QZ_BINARY_DIR "/ui/qzctr"),
            QString::fromLatin1(GetParam().args).split(' ', Qt::SkipEmptyParts));
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith(GetParam().answer)) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Questions, EditorCommandLine,
                         ::testing::Values(Question{"--version", "qzctr " QZCTR_VERSION "\n"},
                                           Question{"-v", "qzctr " QZCTR_VERSION "\n"},
                                           Question{"--help", "Usage: "},
                                           Question{"project.qzp -h", "Usage: "},
                                           Question{"--port /dev/ttyACM0 --help", "Usage: "}));

TEST(EditorCommandLine, HelpNamesEveryOption) {
    QProcess p;
    p.start(QStringLiteral(QZ_BINARY_DIR "/ui/qzctr"), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray out = p.readAllStandardOutput();
    for (const char* option : {"--port <PATH>", "--simulate", "--version", "--help", "project"}) {
        EXPECT_TRUE(out.contains(option)) << option << " missing in\n" << out.toStdString();
    }
}

} // namespace
