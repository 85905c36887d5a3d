// qzctl's help: the list of commands, `qzctl help COMMAND` and `qzctl COMMAND --help` for every
// command the list names, the version, and the manual page naming every option.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "CliTestSupport.h"

namespace {

using qztest::CliRun;
using qztest::Qzctl;

// The command names of the list `qzctl --help` prints, so that a command added later is covered.
QList<QByteArray> CommandNames() {
    const CliRun run = Qzctl({"--help"});
    QList<QByteArray> names;
    bool inList = false;
    for (const QByteArray& line : run.out.split('\n')) {
        if (line == "commands:") {
            inList = true;
        } else if (inList && line.startsWith("  ")) {
            names << line.trimmed().split(' ').first();
        }
    }
    return names;
}

// The options a help text names: every "--word" and "-o".
QStringList OptionsIn(const QByteArray& text) {
    QStringList options;
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--[a-z][a-z-]*|-o)\\b"));
    auto it = option.globalMatch(QString::fromUtf8(text));
    while (it.hasNext()) {
        const QString o = it.next().captured(1);
        if (!options.contains(o) && o != QLatin1String("--help")) {
            options << o;
        }
    }
    return options;
}

TEST(QzctlHelp, EveryCommandAnswersBothWays) {
    const QList<QByteArray> names = CommandNames();
    ASSERT_GE(names.size(), 12) << "the list of commands was not found";
    for (const QByteArray& name : names) {
        const CliRun help = Qzctl({"help", name});
        EXPECT_EQ(help.status, 0) << name.constData() << ": " << help.err.constData();
        EXPECT_TRUE(help.out.startsWith("usage: qzctl " + name)) << help.out.constData();
        const CliRun flag = Qzctl({name, "--help"});
        EXPECT_EQ(flag.status, 0) << name.constData();
        EXPECT_EQ(flag.out, help.out) << name.constData();
        EXPECT_EQ(Qzctl({name, "-h"}).out, help.out) << name.constData();
        // Each option the help names is described on a line of its own.
        for (const QString& option : OptionsIn(help.out)) {
            EXPECT_TRUE(help.out.contains("\n  " + option.toUtf8() + ' '))
                << name.constData() << ": " << option.toStdString() << " is not described";
        }
        EXPECT_TRUE(help.out.contains("Exit status")) << name.constData();
    }
}

TEST(QzctlHelp, VersionAndFaults) {
    const CliRun version = Qzctl({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "qzctl " QZCTR_VERSION "\n");
    const CliRun unknown = Qzctl({"help", "nonsense"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains("nonsense"));
    // After "--", --help is an argument of the command, not a question.
    EXPECT_EQ(Qzctl({"summary", "--", "--help"}).out.startsWith("usage:"), false);
}

// The manual page names every option of every command and says what the exit statuses mean.
TEST(QzctlHelp, ManualPageHasEveryOption) {
    QFile page(QStringLiteral(QZ_SOURCE_DIR "/packaging/man/qzctl.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    QByteArray text = page.readAll();
    text.replace("\\-", "-").replace("\\fB", "").replace("\\fR", "").replace("\\fI", "");
    EXPECT_TRUE(text.contains(".SH EXIT STATUS"));
    for (const QByteArray& name : CommandNames()) {
        for (const QString& option : OptionsIn(Qzctl({"help", name}).out)) {
            EXPECT_TRUE(text.contains(option.toUtf8()))
                << name.constData() << ": " << option.toStdString() << " missing in qzctl.1";
        }
    }
}

} // namespace
