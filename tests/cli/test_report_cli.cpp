// qzctl report as the user runs it: a site of two keypads in each format, and what it refuses.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CliTestSupport.h"
#include "model/Configuration.h"
#include "report/Fingerprint.h"
#include "store/ProjectFile.h"

using qztest::CliRun;
using qztest::Qzctl;

namespace {

// Each test gets its own temporary folder; projects are saved there, and every path goes to qzctl
// as bytes in the file system's encoding.
class ReportCli : public testing::Test {
  protected:
    // Saves `config` under `name`, expecting success, and returns the path as a command-line
    // argument.
    QByteArray Save(const char* name, const qz::Configuration& config) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(qz::SaveProject(path, config));
        return QFile::encodeName(path);
    }
    // A path in the folder that need not exist yet, such as an output or a missing project.
    QByteArray Path(const char* name) { return QFile::encodeName(dir.filePath(name)); }
    QTemporaryDir dir;
};

TEST_F(ReportCli, ASiteOfTwoKeypadsInEachFormat) {
    qz::Configuration hall;
    hall.keys[0].keyName = "Hall";
    // Hall gets one action, on key 1's Press, so that its report has something in it; lobby
    // differs only by its ID.
    hall.AddAction(0, hall.AddEvent(0, qz::kFamilyKey, 0, 0), "RELY : 0 : 1 : 1");
    qz::Configuration lobby;
    lobby.idNumber = 4;
    const QByteArray a = Save("hall.qzp", hall);
    const QByteArray b = Save("lobby.qzp", lobby);
    // The extension after -o picks the format, and each run works in the temporary folder.
    for (const char* out : {"site.pdf", "site.html", "site.csv"}) {
        const CliRun run = Qzctl({"report", a, b, "-o", Path(out)}, QFile::encodeName(dir.path()));
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        for (const qz::Configuration* c : {&hall, &lobby}) {
            EXPECT_TRUE(run.out.contains("fingerprint " + qz::ProjectFingerprint(*c).toLatin1()))
                << run.out.toStdString();
        }
        EXPECT_TRUE(run.out.contains("report: " + Path(out)));
        const QByteArray bytes = qztest::RawRead(Path(out));
        if (QByteArray(out).endsWith(".html")) {
            // One keypad section for each of the two projects.
            EXPECT_EQ(bytes.count("<section class=\"keypad\">"), 2);
        } else if (QByteArray(out).endsWith(".csv")) {
            // CSV lines end in CR LF; hall's engraving row carries the key name Hall as its last
            // field.
            EXPECT_TRUE(bytes.contains("\r\nengraving,hall.qzp,1,,0,,,,,,,,,Hall\r\n"))
                << bytes.left(400).toStdString();
            EXPECT_TRUE(bytes.contains("\r\nengraving,lobby.qzp,"));
        } else {
            EXPECT_TRUE(bytes.startsWith("%PDF"));
        }
    }
    // Without -o: the first project's name with .pdf, beside it.
    const CliRun run = Qzctl({"report", a}, QFile::encodeName(dir.path()));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("hall.pdf"))));
}

// Each refused run must exit with the expected status and name its fault on standard error.
TEST_F(ReportCli, RefusesWhatItCannotReport) {
    const QByteArray project = Save("p.qzp", qz::Configuration());
    QFile damaged(dir.filePath(QStringLiteral("bad.qzp")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a project");
    damaged.close();
    const struct {
        QList<QByteArray> args;
        int status;
        const char* says;
    } cases[] = {
        {{"report"}, 2, "at least one project"},
        {{"report", project, "-o", Path("r.txt")}, 2, ".pdf, .html or .csv"},
        {{"report", project, "--page", "a3", "-o", Path("r.pdf")}, 2, "a4 or letter"},
        {{"report", Path("missing.qzp"), "-o", Path("r.pdf")}, 1, "missing.qzp"},
        {{"report", Path("bad.qzp"), "-o", Path("r.pdf")}, 2, "bad.qzp"},
        {{"report", project, "-o", Path("none/r.html")}, 1, "none/r.html"},
    };
    for (const auto& c : cases) {
        const CliRun run = Qzctl(c.args, QFile::encodeName(dir.path()));
        EXPECT_EQ(run.status, c.status) << c.says << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    }
    // Three cases named r.pdf as their output, and none of them may leave it behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("r.pdf"))));
}

} // namespace
