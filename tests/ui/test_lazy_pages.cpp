// The action pages are built when first shown or asked for, so that the window shows without the
// nine that are not in front; a page built late follows the device, the messages and the event
// list probe set before, and its texts reach the panel's signals like the first page's.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>

#include "UiTestSupport.h"
#include "model/ActionTexts.h"
#include "ui/dialogs/Messages.h"
#include "ui/pages/ActionPage.h"
#include "ui/pages/ActionPagesPanel.h"

namespace {

using namespace qz;

class Quiet final : public WidgetMessages {
  public:
    Quiet() : WidgetMessages(nullptr) {}
    void Show(const QString&, const QString&) override {}
    int Exec(QDialog&) override { return 0; }
};

TEST(LazyPages, OnlyTheFrontPageIsBuiltAtFirst) {
    ActionPagesPanel panel;
    EXPECT_TRUE(panel.isBuilt(kRs232Page));
    for (int i = 1; i < kActionPageCount; ++i) {
        EXPECT_FALSE(panel.isBuilt(i)) << i;
        // Each tab is there, with its label, and its scroll area waits for the page.
        EXPECT_EQ(panel.tabs()->tabText(i), QString::fromLatin1(ActionPageLabel(i)));
        EXPECT_EQ(qobject_cast<QScrollArea*>(panel.tabs()->widget(i))->widget(), nullptr);
    }
    EXPECT_EQ(panel.tabs()->count(), kActionPageCount);
}

TEST(LazyPages, APageBuiltLateFollowsWhatWasSetBefore) {
    ActionPagesPanel panel;
    Quiet messages;
    panel.setDevice(2, 3);
    panel.setMessages(&messages);
    bool probed = false;
    panel.setEventListProbe([&probed] { return probed = true; });
    QSignalSpy added(&panel, &ActionPagesPanel::addRequested);

    // Chosen in the type list, as a user does.
    panel.typeList()->setCurrentRow(kDelayPage);
    ASSERT_TRUE(panel.isBuilt(kDelayPage));
    ActionPage* delay = panel.page(kDelayPage);
    EXPECT_EQ(qobject_cast<QScrollArea*>(panel.tabs()->widget(kDelayPage))->widget(), delay);
    EXPECT_EQ(delay->deviceModel(), 2);
    EXPECT_EQ(delay->portMode(), 3);
    EXPECT_EQ(delay->messages(), &messages);
    EXPECT_FALSE(panel.isBuilt(kLedPage));

    delay->addButton()->click();
    EXPECT_TRUE(probed);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(ActionPageOfText(PageBytes(added.first().first().toString())), kDelayPage);

    // Asked for by code (a library command, a stored action shown): built then.
    EXPECT_NE(panel.irPage(), nullptr);
    EXPECT_TRUE(panel.isBuilt(kIrPage));
    EXPECT_EQ(panel.page(kIrPage)->deviceModel(), 2);
    // A later change reaches the pages built so far.
    panel.setDevice(1, 0);
    EXPECT_EQ(delay->deviceModel(), 1);
    EXPECT_EQ(panel.page(kTogglePage)->deviceModel(), 1);
}

} // namespace

QZ_UI_TEST_MAIN()
