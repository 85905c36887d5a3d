// A file given to the program (the desktop opens .qzp, .irr and .rss files with it): a library of
// the library folder opens in its editor; one elsewhere is not edited under a name that would
// find another file, and the user is told where libraries live.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>

#include "../link/LinkTestSupport.h"
#include "UiTestSupport.h"
#include "library/IrLibrary.h"
#include "library/Rs232Library.h"
#include "link/KeypadSession.h"
#include "store/Paths.h"
#include "store/ProjectFile.h"
#include "ui/MainWindow.h"
#include "ui/document/EditorDocument.h"
#include "ui/libraries/IrLibraryEditor.h"
#include "ui/libraries/Rs232LibraryEditor.h"

namespace {

using namespace qz;
using qz::test::ScriptedMessages;

struct OpenFile : ::testing::Test {
    OpenFile() {
        QDir().mkpath(LibraryFolder());
        messages.handlers[QStringLiteral("irEditLib")] = [this](QDialog& d) {
            opened = static_cast<CDlgIREditLib&>(d).libraryName();
            d.reject();
        };
        messages.handlers[QStringLiteral("rs232EditLib")] = [this](QDialog& d) {
            opened = static_cast<CDlgRs232EditLib&>(d).libraryName();
            d.reject();
        };
    }
    QTemporaryDir elsewhere;
    test::FakePorts ports;
    ScriptedMessages messages;
    EditorDocument document;
    KeypadSession session{ports.discovery()};
    MainWindow window{document, session, &messages};
    QString opened;
};

TEST_F(OpenFile, ALibraryOfTheLibraryFolderOpensInItsEditor) {
    const QString ir = QDir(LibraryFolder()).filePath(QStringLiteral("Projector.irr"));
    CIrLibSet projector;
    projector.libName = "Projector";
    ASSERT_TRUE(SaveIrLibraryFile(ir, projector));
    CRS232LibSet rs232;
    rs232.libName = "Matrix";
    const QString rss = QDir(LibraryFolder()).filePath(QStringLiteral("Matrix.rss"));
    ASSERT_TRUE(SaveRs232LibraryFile(rss, rs232));

    EXPECT_TRUE(window.openFile(ir));
    EXPECT_EQ(messages.dialogs, QStringList{"irEditLib"});
    EXPECT_EQ(opened, "Projector");
    EXPECT_TRUE(window.openFile(rss));
    EXPECT_EQ(messages.dialogs, (QStringList{"irEditLib", "rs232EditLib"}));
    EXPECT_EQ(opened, "Matrix");
    EXPECT_FALSE(messages.shown.join('\n').contains("library folder"));
}

TEST_F(OpenFile, ALibraryElsewhereIsNotEditedAndTheUserIsTold) {
    const QString ir = elsewhere.filePath(QStringLiteral("Projector.irr"));
    ASSERT_TRUE(SaveIrLibraryFile(ir, CIrLibSet()));
    EXPECT_FALSE(window.openFile(ir));
    EXPECT_TRUE(messages.dialogs.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().contains(QDir::toNativeSeparators(LibraryFolder())));
    EXPECT_TRUE(messages.shown.first().contains("Projector.irr"));
}

TEST_F(OpenFile, AProjectOpensAsAProject) {
    const QString project = elsewhere.filePath(QStringLiteral("room.qzp"));
    Configuration config;
    config.keys[3].keyName = "Lights";
    ASSERT_TRUE(SaveProject(project, config));
    EXPECT_TRUE(window.openFile(project));
    EXPECT_EQ(document.configuration().keys[3].keyName, "Lights");
    EXPECT_TRUE(messages.dialogs.isEmpty());
}

// The list buttons' icons come from the icon theme once the window is up: they do come.
TEST_F(OpenFile, TheListButtonsGetTheirIconsOnceTheWindowIsUp) {
    window.show();
    QApplication::processEvents();
    for (const char* name : {"deleteEvent", "purgeEvents", "deleteAction", "moveUp", "moveDown"}) {
        EXPECT_FALSE(test::Find<QToolButton>(window, name)->icon().isNull()) << name;
    }
}

} // namespace

QZ_UI_TEST_MAIN()
