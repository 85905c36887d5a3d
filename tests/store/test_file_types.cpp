// File-type registration: the desktop entry for a program path, and writing it for the user only
// when the program is not installed system-wide.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "StoreTestHelpers.h"
#include "store/FileTypes.h"

namespace {

using namespace qztest;

const QString kData = QStringLiteral(QZ_SOURCE_DIR "/store/data");

struct ExecCase {
    const char* path;
    const char* exec;
};

class DesktopEntry : public ::testing::TestWithParam<ExecCase> {};

TEST_P(DesktopEntry, StartsTheGivenProgramWithTheFile) {
    const QByteArray installed = ReadFile(kData + "/qzctr.desktop");
    ASSERT_TRUE(installed.contains("\nExec=qzctr %f\n"));
    ASSERT_TRUE(installed.contains("\nTryExec=qzctr\n"));
    QByteArray expected = installed;
    expected.replace("\nExec=qzctr %f\n", QByteArray("\nExec=") + GetParam().exec + " %f\n");
    // TryExec is a plain string value: only its backslashes are escaped.
    expected.replace("\nTryExec=qzctr\n",
                     "\nTryExec=" + QByteArray(GetParam().path).replace("\\", "\\\\") + "\n");
    expected += "X-Qzctr-Registered=user\n";
    const QByteArray entry = qz::DesktopEntryFor(QString::fromUtf8(GetParam().path));
    EXPECT_EQ(entry.toStdString(), expected.toStdString());
    // The program is read back from the entry as it was given.
    QString program;
    EXPECT_TRUE(qz::IsOwnUserEntry(entry, &program));
    EXPECT_EQ(program.toStdString(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DesktopEntry,
    ::testing::Values(ExecCase{"/usr/local/bin/qzctr", R"("/usr/local/bin/qzctr")"},
                      ExecCase{"/home/me/qz ctr/qzctr", R"("/home/me/qz ctr/qzctr")"},
                      // ", `, $ and \ are escaped for the quoting, then every \ once more for the
                      // string value; % is doubled.
                      ExecCase{"/a\"b/c`d/e$f/g\\h/100%/qzctr",
                               R"("/a\\"b/c\\`d/e\\$f/g\\\\h/100%%/qzctr")"},
                      ExecCase{"/tmp/\xC3\xBC/qzctr", "\"/tmp/\xC3\xBC/qzctr\""}));

TEST(FileTypes, MimeTypesAreTheInstalledOnes) {
    EXPECT_EQ(qz::MimeTypesXml(), ReadFile(kData + "/qzctr-mime.xml"));
    for (const char* glob : {"*.qzp", "*.irr", "*.rss"}) {
        EXPECT_TRUE(qz::MimeTypesXml().contains(QByteArray("<glob pattern=\"") + glob + "\"/>"));
    }
    EXPECT_TRUE(qz::MimeTypesXml().contains(qz::kProjectMimeType));
    // The entry opens all three types, and shows the program's own icon.
    const QByteArray entry = ReadFile(kData + "/qzctr.desktop");
    EXPECT_TRUE(
        entry.contains("\nMimeType=application/x-qzctr-project;"
                       "application/x-qzctr-ir-library;application/x-qzctr-rs232-library;\n"))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=qzctr\n"));
    EXPECT_EQ(qz::IconSvg(), ReadFile(QStringLiteral(QZ_SOURCE_DIR "/packaging/icons/qzctr.svg")));
}

TEST(FileTypes, SystemWideInstallationIsLeftAlone) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("usr/share/applications"));
    QFile::copy(kData + "/qzctr.desktop", dir.filePath("usr/share/applications/qzctr.desktop"));
    EXPECT_EQ(qz::RegisterFileTypesIn("/opt/qzctr", dir.filePath("home"),
                                      {dir.filePath("usr/local/share"), dir.filePath("usr/share")},
                                      qz::DesktopTools::None),
              qz::Registration::SystemWide);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("home")));
}

TEST(FileTypes, UserRegistrationIsWrittenOnceAndFollowsTheProgram) {
    QTemporaryDir dir;
    const QString home = dir.filePath("home/.local/share");
    const QStringList system{dir.filePath("usr/share")};
    EXPECT_EQ(qz::RegisterFileTypesIn("/opt/qz/qzctr", home, system, qz::DesktopTools::None),
              qz::Registration::Registered);
    EXPECT_EQ(ReadFile(home + "/applications/qzctr.desktop"), qz::DesktopEntryFor("/opt/qz/qzctr"));
    EXPECT_EQ(ReadFile(home + "/mime/packages/qzctr.xml"), qz::MimeTypesXml());
    const QDateTime written = QFileInfo(home + "/applications/qzctr.desktop").lastModified();

    EXPECT_EQ(qz::RegisterFileTypesIn("/opt/qz/qzctr", home, system, qz::DesktopTools::None),
              qz::Registration::UpToDate);
    EXPECT_EQ(QFileInfo(home + "/applications/qzctr.desktop").lastModified(), written);

    // The program moved: the entry follows it.
    EXPECT_EQ(qz::RegisterFileTypesIn("/srv/qzctr", home, system, qz::DesktopTools::None),
              qz::Registration::Registered);
    EXPECT_EQ(ReadFile(home + "/applications/qzctr.desktop"), qz::DesktopEntryFor("/srv/qzctr"));
}

// A copy that is not installed ran once and registered itself; the package is installed since.
// Its entry would shadow the installed one (and may start a program that is gone): removed, with
// its MIME types and icon, whoever runs. An entry the user wrote under the name stays.
class InstalledSince : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(system + "/applications"));
        ASSERT_TRUE(QFile::copy(kData + "/qzctr.desktop", system + "/applications/qzctr.desktop"));
    }
    void Write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    qz::Registration Register() {
        return qz::RegisterFileTypesIn("/usr/bin/qzctr", home,
                                       {dir.filePath("usr/local/share"), system},
                                       qz::DesktopTools::None);
    }
    QTemporaryDir dir;
    const QString home = dir.filePath("home/.local/share");
    const QString system = dir.filePath("usr/share");
    const QString entry = home + "/applications/qzctr.desktop";
};

TEST_F(InstalledSince, OwnUserEntryIsRemoved) {
    const struct {
        const char* what;
        QByteArray entry;
    } cases[] = {
        {"this version's, of a copy that is gone", qz::DesktopEntryFor(dir.filePath("gone/qzctr"))},
        {"this version's, of a copy still there", qz::DesktopEntryFor(QZ_BINARY_DIR "/ui/qzctr")},
        // An earlier version wrote no mark.
        {"an earlier version's",
         "[Desktop Entry]\nType=Application\nName=qzctr\nExec=\"/home/me/build/qzctr\" %f\n"
         "Icon=input-keyboard\nMimeType=application/x-qzctr-project;\n"},
    };
    for (const auto& c : cases) {
        Write(entry, c.entry);
        Write(home + "/mime/packages/qzctr.xml", qz::MimeTypesXml());
        Write(home + "/icons/hicolor/scalable/apps/qzctr.svg", qz::IconSvg());
        EXPECT_EQ(Register(), qz::Registration::Removed) << c.what;
        EXPECT_FALSE(QFileInfo::exists(entry)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(home + "/mime/packages/qzctr.xml")) << c.what;
        EXPECT_FALSE(QFileInfo::exists(home + "/icons/hicolor/scalable/apps/qzctr.svg")) << c.what;
        EXPECT_EQ(Register(), qz::Registration::SystemWide) << c.what;
    }
}

TEST_F(InstalledSince, UsersOwnEntryAndFilesStay) {
    const QByteArray users = "[Desktop Entry]\nType=Application\nName=My keypad tool\n"
                             "Exec=/opt/wrapper %f\nMimeType=application/x-qzctr-project;\n";
    Write(entry, users);
    Write(home + "/mime/packages/qzctr.xml", "<mime-info/>"); // edited by the user
    EXPECT_EQ(Register(), qz::Registration::SystemWide);
    EXPECT_EQ(ReadFile(entry), users);
    EXPECT_EQ(ReadFile(home + "/mime/packages/qzctr.xml"), "<mime-info/>");
}

// Not installed: a user entry of this program's that points elsewhere follows the running copy;
// one the user wrote is left alone.
TEST(FileTypes, NotInstalledTheEntryFollowsTheRunningCopy) {
    QTemporaryDir dir;
    const QString home = dir.filePath("share");
    const QString entry = home + "/applications/qzctr.desktop";
    ASSERT_EQ(qz::RegisterFileTypesIn(dir.filePath("gone/qzctr"), home, {}, qz::DesktopTools::None),
              qz::Registration::Registered);
    EXPECT_EQ(qz::RegisterFileTypesIn("/srv/qzctr", home, {}, qz::DesktopTools::None),
              qz::Registration::Registered);
    EXPECT_EQ(ReadFile(entry), qz::DesktopEntryFor("/srv/qzctr"));
    EXPECT_EQ(ReadFile(home + "/icons/hicolor/scalable/apps/qzctr.svg"), qz::IconSvg());

    const QByteArray users = "[Desktop Entry]\nName=Keypad\nExec=/opt/wrapper %f\n";
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(users);
    f.close();
    EXPECT_EQ(qz::RegisterFileTypesIn("/srv/qzctr", home, {}, qz::DesktopTools::None),
              qz::Registration::UpToDate);
    EXPECT_EQ(ReadFile(entry), users);
}

// Where xdg-desktop-menu and xdg-mime are installed, they install the entry and the types (and
// refresh the caches) from the staged files. Stand-ins on PATH record how they were called.
TEST(FileTypes, TheDesktopsToolsInstallTheEntry) {
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    const QString log = dir.filePath("calls.log");
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const char* tool : {"xdg-desktop-menu", "xdg-mime"}) {
        QFile script(bin + "/" + tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '") + log.toUtf8() +
                     "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const QString staging = dir.filePath("cache/qzctr/desktop");
    const qz::Registration result = qz::RegisterFileTypesIn(
        "/opt/qzctr", dir.filePath("share"), {}, qz::DesktopTools::WhereInstalled, staging);
    qputenv("PATH", path);
    ASSERT_EQ(result, qz::Registration::Registered);
    EXPECT_EQ(ReadFile(staging + "/qzctr.desktop"), qz::DesktopEntryFor("/opt/qzctr"));
    EXPECT_EQ(ReadFile(staging + "/qzctr.xml"), qz::MimeTypesXml());
    QByteArray calls;
    // The tools were started on their own; their calls arrive within a moment.
    for (int waited = 0; waited < 10000 && calls.count('\n') < 2; waited += 20) {
        QThread::msleep(20);
        calls = QFile::exists(log) ? ReadFile(log) : QByteArray();
    }
    EXPECT_TRUE(calls.contains(
        ("xdg-desktop-menu install --mode user --novendor " + staging + "/qzctr.desktop\n")
            .toUtf8()))
        << calls.toStdString();
    EXPECT_TRUE(calls.contains(
        ("xdg-mime install --mode user --novendor " + staging + "/qzctr.xml\n").toUtf8()))
        << calls.toStdString();
}

TEST(FileTypes, UnwritableUserFolderFails) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("share"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_EQ(
        qz::RegisterFileTypesIn("/opt/qzctr", dir.filePath("share"), {}, qz::DesktopTools::None),
        qz::Registration::Failed);
    EXPECT_EQ(qz::RegisterFileTypesIn("/opt/qzctr", QString(), {}, qz::DesktopTools::None),
              qz::Registration::Failed);
}

// The MIME database tool accepts the types and maps the extensions to them.
TEST(FileTypes, MimeDatabaseAcceptsTheTypes) {
    const QString tool = QStandardPaths::findExecutable("update-mime-database");
    if (tool.isEmpty()) {
        GTEST_SKIP() << "update-mime-database is not installed";
    }
    QTemporaryDir dir;
    ASSERT_EQ(qz::RegisterFileTypesIn("/opt/qzctr", dir.path(), {}, qz::DesktopTools::None),
              qz::Registration::Registered);
    QProcess p;
    p.start(tool, {dir.filePath("mime")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray globs = ReadFile(dir.filePath("mime/globs"));
    EXPECT_TRUE(globs.contains("application/x-qzctr-project:*.qzp")) << globs.toStdString();
    EXPECT_TRUE(globs.contains("application/x-qzctr-ir-library:*.irr"));
    EXPECT_TRUE(globs.contains("application/x-qzctr-rs232-library:*.rss"));
}

// The desktop's own checkers accept the entry and the AppStream file, where they are installed.
TEST(FileTypes, DesktopCheckersAcceptTheFiles) {
    const struct {
        const char* tool;
        QStringList args;
    } checks[] = {
        {"desktop-file-validate", {kData + "/qzctr.desktop"}},
        {"appstreamcli",
         {"validate", "--no-net",
          QStringLiteral(QZ_SOURCE_DIR "/packaging/metainfo/example.qzctr.qzctr.metainfo.xml")}},
    };
    int ran = 0;
    for (const auto& c : checks) {
        const QString tool = QStandardPaths::findExecutable(c.tool);
        if (tool.isEmpty()) {
            continue;
        }
        QProcess p;
        p.start(tool, c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << c.tool << ": " << p.readAllStandardOutput().toStdString()
                                   << p.readAllStandardError().toStdString();
        ++ran;
    }
    if (ran == 0) {
        GTEST_SKIP() << "neither desktop-file-validate nor appstreamcli is installed";
    }
}

} // namespace
