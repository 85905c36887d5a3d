/*
 * Keeps the action-type list and the tab control of pages in step, and builds each page only the
 * first time it is shown or asked for. Every tab starts as an empty scroll area; page() fills it
 * through build(), which sends the page's add and edit requests out through the panel's own
 * signals and hands it the device, messages and event-list probe stored so far. The setters store
 * their value for pages built later and pass it to the pages already built. follow() ties the
 * panel to a document's undo stack, so that after each step the front page is filled again from
 * the stored selected action, unless m_shown shows the pages already hold that text.
 */
#include "ui/pages/ActionPagesPanel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSignalBlocker>

#include "io/Latin1.h"
#include "model/ActionTexts.h"
#include "ui/document/EditorDocument.h"
#include "ui/pages/IrPage.h"
#include "ui/pages/Rs232Page.h"
#include "ui/pages/SendNowPanel.h"
#include "ui/pages/SimplePages.h"

namespace qz {

ActionPagesPanel::ActionPagesPanel(QWidget* parent)
    : QWidget(parent), m_list(new CKvqListBox(this)), m_tabs(new CKvqTabCtrl(this)) {
    m_list->setObjectName(QStringLiteral("actionTypes"));
    m_list->setAccessibleName(QStringLiteral("Action type"));
    m_tabs->setObjectName(QStringLiteral("actionPages"));
    m_tabs->setAccessibleName(QStringLiteral("Action pages"));
    m_tabs->setUsesScrollButtons(true);

    for (int i = 0; i < kActionPageCount; ++i) {
        const QString label = QString::fromLatin1(ActionPageLabel(i));
        m_list->addItem(label);
        // On a small screen a page scrolls rather than being cut off.
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        m_scrolls[i] = scroll;
        m_tabs->addTab(scroll, label);
    }
    // The first addTab in the loop made tab 0 current before this connection existed, so the front
    // page is built by the explicit call on the next line; later tab changes build their page
    // here.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { page(index); });
    page(m_tabs->currentIndex());
    // The list is only as wide as its longest entry needs.
    m_list->setSpacing(1);
    m_list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The widest label's width plus the frame on both sides plus 8 pixels of slack, so no entry is
    // cut off and the list never grows.
    m_list->setFixedWidth(m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 8);
    m_list->setCurrentRow(0);

    connect(m_list, &QListWidget::currentRowChanged, m_tabs, [this](int row) {
        // A row of -1 (no selection) leaves the tabs where they are.
        if (row >= 0) {
            m_tabs->setCurrentIndex(row);
        }
    });
    connect(m_tabs, &QTabWidget::currentChanged, m_list, [this](int index) {
        // The row check skips a setCurrentRow when the change came from the list itself.
        if (index >= 0 && m_list->currentRow() != index) {
            m_list->setCurrentRow(index);
        }
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    layout->addWidget(m_tabs, 1);
}

ActionPage* ActionPagesPanel::build(int index) const {
    // build() is const so that the const page() can build on demand (m_pages is mutable); the
    // connections below need a non-const receiver.
    auto* self = const_cast<ActionPagesPanel*>(this);
    ActionPage* page = nullptr;
    switch (index) {
    case kRs232Page: {
        auto* rs232 = new CPageView3Rs232;
        connect(rs232, &CPageView3Rs232::editLibraryRequested, self,
                &ActionPagesPanel::editRs232LibraryRequested);
        // "Make compare action" on the RS232 page fills the Compare page, ready to "Add".
        connect(rs232->sendNowPanel(), &SendNowPanel::compareActionMade, self,
                [self](const QString& text) { self->showAction(text); });
        page = rs232;
        break;
    }
    case kIrPage: {
        auto* ir = new CPageView3Ir;
        connect(ir, &CPageView3Ir::editLibraryRequested, self,
                &ActionPagesPanel::editIrLibraryRequested);
        page = ir;
        break;
    }
    case kIoPage:
        page = new CPageView3IO;
        break;
    case kRelayPage:
        page = new CPageView3Relay;
        break;
    case kDelayPage:
        page = new CPageView3Delay;
        break;
    case kComparePage:
        page = new CPageView3Cmp;
        break;
    case kLedPage:
        page = new CPageView3Ledp;
        break;
    case kPagePage:
        page = new CPageView3Page;
        break;
    case kLoopPage:
        page = new CPageView3Casd;
        break;
    // Every index not named above gets the Toggle page; page() only calls build() with an index in
    // range.
    default:
        page = new CPageView3Toggle;
        break;
    }
    // Before the text goes on: a step it causes finds the page showing what it stores.
    for (auto built : {&ActionPage::addRequested, &ActionPage::editRequested}) {
        connect(page, built, self, [self](const QString& text) { self->m_shown = text; });
    }
    // Connected after the m_shown lambdas, so Qt calls those first: when the document step this
    // request causes moves the undo index, showStoredAction finds m_shown equal to the stored text
    // and leaves the page's fields as the user typed them.
    connect(page, &ActionPage::addRequested, self, &ActionPagesPanel::addRequested);
    connect(page, &ActionPage::editRequested, self, &ActionPagesPanel::editRequested);
    // A page built after setDevice, setMessages or setEventListProbe gets the values they stored;
    // an unset m_device means setDevice was never called.
    if (m_device) {
        page->setDevice(m_device->first, m_device->second);
    }
    if (m_messages) {
        page->setMessages(m_messages);
    }
    if (m_eventListProbe) {
        page->setEventListProbe(m_eventListProbe);
    }
    m_pages[index] = page;
    // The scroll area takes the page as its widget, so the page is destroyed with the panel.
    m_scrolls[index]->setWidget(page);
    return page;
}

bool ActionPagesPanel::showAction(const QString& text) {
    m_shown = text;
    // ActionPageOfText gives -1 for a text of no known type, and then nothing is shown; m_shown
    // has already been set either way.
    const int index = ActionPageOfText(PageBytes(text));
    if (index < 0) {
        return false;
    }
    setCurrentIndex(index);
    // page() builds the page first if it was never shown, and the result is whatever the page's
    // ShowAction reports.
    return page(index)->ShowAction(text);
}

void ActionPagesPanel::follow(const EditorDocument* document) {
    if (m_document) {
        // Drops every connection from the old document's stack to this panel, so a panel that
        // follows a new document never reacts to the old one.
        disconnect(m_document->undoStack(), nullptr, this, nullptr);
    }
    m_document = document;
    if (m_document) {
        // The stack's index moves after every step is done, undone or redone, once the
        // document's selection is that step's.
        connect(m_document->undoStack(), &QUndoStack::indexChanged, this,
                &ActionPagesPanel::showStoredAction);
    }
}

void ActionPagesPanel::showStoredAction() {
    const int row = m_document->currentActionRow();
    const ActionList& list =
        m_document->actions(m_document->currentKey(), m_document->currentSlot());
    // A row of -1 or one past the end of the list (for example after the last action was deleted)
    // means no stored action to show.
    if (row < 0 || row >= int(list.size())) {
        return; // nothing selected: the pages are the user's
    }
    const QString stored = latin1::ToQString(list[size_t(row)]);
    // Equal text means the pages were filled from, or built, this very action, so nothing is
    // refilled and typed values stay.
    if (stored != m_shown) {
        showAction(stored);
    }
}

void ActionPagesPanel::setDevice(int model, int portMode) {
    m_device = std::make_pair(model, portMode);
    // forBuilt visits only pages already built; the others read m_device in build().
    forBuilt([&](ActionPage* p) { p->setDevice(model, portMode); });
}

void ActionPagesPanel::setMessages(IMessages* messages) {
    m_messages = messages;
    forBuilt([&](ActionPage* p) { p->setMessages(messages); });
}

void ActionPagesPanel::setEventListProbe(const std::function<bool()>& probe) {
    m_eventListProbe = probe;
    forBuilt([&](ActionPage* p) { p->setEventListProbe(probe); });
}

ActionPage* ActionPagesPanel::page(int index) const {
    if (index < 0 || index >= kActionPageCount) {
        return nullptr;
    }
    // Built on first request; later calls return the same page.
    return m_pages[index] ? m_pages[index] : build(index);
}

bool ActionPagesPanel::isBuilt(int index) const {
    return index >= 0 && index < kActionPageCount && m_pages[index];
}

CPageView3Rs232* ActionPagesPanel::rs232Page() const {
    // build() always places a CPageView3Rs232 at kRs232Page; asking for it builds it if needed, as
    // irPage() does for the IR page.
    return static_cast<CPageView3Rs232*>(page(kRs232Page));
}

CPageView3Ir* ActionPagesPanel::irPage() const {
    return static_cast<CPageView3Ir*>(page(kIrPage));
}

int ActionPagesPanel::currentIndex() const {
    return m_tabs->currentIndex();
}

void ActionPagesPanel::setCurrentIndex(int index) {
    // Both are set directly rather than relying on the two sync connections in the constructor.
    m_list->setCurrentRow(index);
    m_tabs->setCurrentIndex(index);
}

void ActionPagesPanel::reloadLibraries() {
    // A page not built yet reads them when it is.
    if (isBuilt(kRs232Page)) {
        rs232Page()->reloadLibraries();
    }
    if (isBuilt(kIrPage)) {
        irPage()->reloadLibraries();
    }
}

} // namespace qz
