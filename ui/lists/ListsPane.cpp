/*
 * Builds the two lists beside the key panel, each with its tool buttons, and keeps them in step
 * with EditorDocument: the upper list shows the events of every key, the lower one the actions of
 * the current event. Each button, shortcut and menu entry calls the document and passes its
 * EditResult to ReportEdit. The views follow the document's reset and current-event and
 * current-action signals, and send the user's row choices back to the document. The m_syncing flag
 * stops these two directions from feeding each other. m_listCommands records each list's buttons,
 * so the context menu and the Delete key press the same buttons and share their enabled state.
 */
#include "ui/lists/ListsPane.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "ui/EditReport.h"
#include "ui/document/EditorDocument.h"
#include "ui/lists/ActionListModel.h"
#include "ui/lists/EventListModel.h"

namespace qz {

namespace {

// SP_CustomBase marks a text-only button. Icon buttons use their tip as tooltip and accessible
// name; text buttons use their text.
QToolButton* ListButton(const QString& text, const QString& tip, const char* name,
                        QStyle::StandardPixmap icon, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    if (icon != QStyle::SP_CustomBase) {
        // The style's icons come from the desktop's icon theme, whose first look-up reads many
        // folders: fetched once the window is on screen (the button keeps its size meanwhile).
        QTimer::singleShot(0, b, [b, icon] { b->setIcon(b->style()->standardIcon(icon)); });
        // The tip is set at once, so tooltips and screen readers work before the icon arrives.
        b->setToolTip(tip);
        b->setAccessibleName(tip);
    } else {
        b->setText(text);
        b->setAccessibleName(text);
    }
    return b;
}

// Rows are selected whole and never edited in place. The widths set the leading columns, and the
// last column stretches. Turning sorting on after setting the indicator sorts by column 0,
// ascending, straight away.
QTableView* ListView(const char* name, const QString& caption, const QList<int>& widths,
                     QAbstractItemModel* model, QAbstractItemView::SelectionMode mode) {
    auto* view = new QTableView;
    view->setObjectName(QLatin1String(name));
    view->setAccessibleName(caption);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(mode);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->verticalHeader()->hide();
    // Sets the row height to the font height plus 6 px.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    view->horizontalHeader()->setAccessibleName(caption + QStringLiteral(" columns"));
    for (int i = 0; i < widths.size(); ++i) {
        view->setColumnWidth(i, widths[i]);
    }
    view->setSortingEnabled(true);
    return view;
}

} // namespace

// m_clipboard is given the system clipboard only when the running application is a QApplication;
// otherwise it receives null.
ListsPane::ListsPane(EditorDocument& document, IMessages* messages, QMainWindow& window,
                     QWidget* parent)
    : QWidget(parent), m_document(document), m_messages(messages), m_window(window),
      m_clipboard(qobject_cast<QApplication*>(QCoreApplication::instance())
                      ? QGuiApplication::clipboard()
                      : nullptr) {
    // The models exist before the boxes, because ListView needs them. The views exist before
    // wireLists, which connects to their selection models.
    m_eventModel = new EventListModel(m_document, this);
    m_actionModel = new ActionListModel(m_document, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildEventBox(), 1);
    layout->addWidget(buildActionBox(), 1);
    wireLists();
    wireDocument();
}

int ListsPane::eventCount() const {
    return m_eventModel->rowCount();
}

// Every edit's result goes through ReportEdit with this pane's messages.
bool ListsPane::report(const EditResult& result) {
    return ReportEdit(*m_messages, result);
}

// The upper list shows the events; its group box keeps the caption users know.
QWidget* ListsPane::buildEventBox() {
    auto* eventBox = new QGroupBox(QStringLiteral("Action List"));
    auto* eventLayout = new QVBoxLayout(eventBox);
    auto* eventButtons = new QHBoxLayout;
    auto* delEvent = ListButton({}, QStringLiteral("Delect selected action!"), "deleteEvent",
                                QStyle::SP_TrashIcon, this);
    auto* purge =
        ListButton({}, QStringLiteral("if there is a action without event, it will be delected"),
                   "purgeEvents", QStyle::SP_BrowserReload, this);
    auto* clearEvents =
        ListButton(QStringLiteral("Clear All"), {}, "clearAllEvents", QStyle::SP_CustomBase, this);
    eventButtons->addWidget(delEvent);
    eventButtons->addWidget(purge);
    eventButtons->addWidget(clearEvents);
    eventButtons->addStretch();
    eventLayout->addLayout(eventButtons);
    m_eventView = ListView("eventList", QStringLiteral("Action List"), {50, 70, 280}, m_eventModel,
                           QAbstractItemView::SingleSelection);
    m_eventView->setAccessibleDescription(QStringLiteral("The events of every key"));
    eventLayout->addWidget(m_eventView);
    // The Delete button comes first: deleteIn presses the first entry, and the context menu lists
    // the entries in this order.
    m_listCommands[m_eventView] = {{QStringLiteral("Delete"), delEvent},
                                   {QStringLiteral("Remove events without actions"), purge},
                                   {QStringLiteral("Clear All"), clearEvents}};
    // Only deleting needs a selected event; purge and Clear All act on the whole document.
    m_needSelection[m_eventView] = {delEvent};
    connect(delEvent, &QToolButton::clicked, this, [this] {
        if (m_eventView->selectionModel()->hasSelection()) {
            // deleteEvent takes no row, so the selection only decides whether it runs.
            report(m_document.deleteEvent());
        }
    });
    // Neither purge nor Clear All checks the selection.
    connect(purge, &QToolButton::clicked, this, [this] { report(m_document.purgeEmptyEvents()); });
    connect(clearEvents, &QToolButton::clicked, this,
            [this] { report(m_document.clearAllEvents()); });
    return eventBox;
}

QWidget* ListsPane::buildActionBox() {
    auto* actionBox = new QGroupBox(QStringLiteral("Event List"));
    auto* actionLayout = new QVBoxLayout(actionBox);
    auto* actionButtons = new QHBoxLayout;
    auto* delAction = ListButton({}, QStringLiteral("Delect selected event!"), "deleteAction",
                                 QStyle::SP_TrashIcon, this);
    auto* up = ListButton({}, QStringLiteral("Higher priority for selected event!"), "moveUp",
                          QStyle::SP_ArrowUp, this);
    auto* down = ListButton({}, QStringLiteral("Lower priority for selected event!"), "moveDown",
                            QStyle::SP_ArrowDown, this);
    auto* clearActions =
        ListButton(QStringLiteral("Clear All"), {}, "clearActions", QStyle::SP_CustomBase, this);
    actionButtons->addWidget(delAction);
    actionButtons->addWidget(up);
    actionButtons->addWidget(down);
    actionButtons->addWidget(clearActions);
    actionButtons->addStretch();
    actionLayout->addLayout(actionButtons);
    m_actionView = ListView("actionList", QStringLiteral("Event List"), {44, 60, 300},
                            m_actionModel, QAbstractItemView::ExtendedSelection);
    m_actionView->setAccessibleDescription(QStringLiteral("The actions of the selected event"));
    actionLayout->addWidget(m_actionView);
    // Move up and Move down, like Delete, act on the document's current action row, and only while
    // that row is also selected.
    m_listCommands[m_actionView] = {{QStringLiteral("Delete"), delAction},
                                    {QStringLiteral("Move up"), up},
                                    {QStringLiteral("Move down"), down},
                                    {QStringLiteral("Clear All"), clearActions}};
    // They act on the selected row only: a Ctrl+click leaves the row current but unselected.
    connect(delAction, &QToolButton::clicked, this, [this] {
        if (const int row = selectedActionRow(); row >= 0) {
            report(m_document.deleteAction(row));
        }
    });
    connect(up, &QToolButton::clicked, this, [this] {
        if (const int row = selectedActionRow(); row >= 0) {
            report(m_document.moveActionUp(row));
        }
    });
    connect(down, &QToolButton::clicked, this, [this] {
        if (const int row = selectedActionRow(); row >= 0) {
            report(m_document.moveActionDown(row));
        }
    });
    m_needSelection[m_actionView] = {delAction, up, down};
    // Clears only when the list has rows, so an empty list sends nothing to the document.
    connect(clearActions, &QToolButton::clicked, this, [this] {
        if (m_actionModel->rowCount() > 0) {
            report(m_document.clearActions());
        }
    });
    return actionBox;
}

// Each shortcut is a WidgetShortcut on its view, so it fires only while that list has focus. The
// event filter records which list last had focus.
void ListsPane::wireLists() {
    for (QTableView* view : {m_eventView, m_actionView}) {
        // Copy, paste and delete on the list itself: in a text box the keys keep their meaning.
        auto bind = [this, view](QKeySequence keys, std::function<void()> what) {
            auto* shortcut = new QShortcut(keys, view, nullptr, nullptr, Qt::WidgetShortcut);
            connect(shortcut, &QShortcut::activated, this, std::move(what));
        };
        bind(QKeySequence::Copy, [this, view] { copySelection(view); });
        // Paste is the same in both lists: -1 sends it to the current key.
        bind(QKeySequence::Paste, [this] { pasteOntoKey(-1); });
        bind(QKeySequence::Delete, [this, view] { deleteIn(view); });
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& at) { showListMenu(view, at); });
        view->installEventFilter(this);
    }
    for (QTableView* view : {m_eventView, m_actionView}) {
        // The selection changes also when rows go or the lists fill again.
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &ListsPane::updateButtons);
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &ListsPane::updateButtons);
        connect(view->model(), &QAbstractItemModel::modelReset, this, &ListsPane::updateButtons);
        connect(view->model(), &QAbstractItemModel::rowsRemoved, this, &ListsPane::updateButtons);
        connect(view->model(), &QAbstractItemModel::layoutChanged, this, &ListsPane::updateButtons);
    }
    // Sets the buttons before the first selection change.
    updateButtons();
    // The user's row choices go to the document.
    connect(m_eventView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ListsPane::onEventRowChanged);
    connect(m_actionView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ListsPane::onActionRowChanged);
}

void ListsPane::wireDocument() {
    // Reselects the event, and then the action, whenever the document loads anew or its current
    // event changes.
    connect(&m_document, &EditorDocument::reset, this, [this] { selectCurrentEvent(); });
    connect(&m_document, &EditorDocument::currentEventChanged, this,
            [this] { selectCurrentEvent(); });
    connect(&m_document, &EditorDocument::currentActionRowChanged, this,
            [this] { selectCurrentAction(); });
    // Sorting and inserted rows move the current row; keep it in view.
    connect(m_eventModel, &QAbstractItemModel::layoutChanged, this,
            [this] { selectCurrentEvent(); });
    // Keeps the current event selected and in view when rows are inserted.
    connect(m_eventModel, &QAbstractItemModel::rowsInserted, this,
            [this] { selectCurrentEvent(); });
}

// Example: after a Ctrl+click deselects current row 3, this returns -1, which disables Delete,
// Move up and Move down.
int ListsPane::selectedActionRow() const {
    const int row = m_document.currentActionRow();
    return row >= 0 && m_actionView->selectionModel()->isRowSelected(row, {}) ? row : -1;
}

void ListsPane::updateButtons() {
    const bool eventSelected = m_eventView->selectionModel()->hasSelection();
    for (QToolButton* button : m_needSelection.value(m_eventView)) {
        button->setEnabled(eventSelected);
    }
    // Action buttons follow selectedActionRow, not hasSelection, so a row that is current but
    // unselected does not count.
    const bool actionSelected = selectedActionRow() >= 0;
    for (QToolButton* button : m_needSelection.value(m_actionView)) {
        button->setEnabled(actionSelected);
    }
}

// --- Selection sync with the document ---

void ListsPane::selectCurrentEvent() {
    const QModelIndex index = m_eventModel->currentIndex();
    if (m_syncing) {
        return; // the view told the document: its selection is already right
    }
    // setCurrentIndex emits currentRowChanged; onEventRowChanged ignores it while m_syncing is
    // set, so the document is not told its own choice.
    m_syncing = true;
    if (index.isValid()) {
        m_eventView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
        m_eventView->scrollTo(index);
    } else {
        m_eventView->selectionModel()->clearSelection();
    }
    m_syncing = false;
    // The current event may now have other actions, so the action list follows.
    selectCurrentAction();
}

void ListsPane::selectCurrentAction() {
    const QModelIndex index = m_actionModel->currentIndex();
    if (m_syncing) {
        return;
    }
    m_syncing = true;
    if (index.isValid()) {
        m_actionView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
        m_actionView->scrollTo(index);
    } else {
        m_actionView->selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void ListsPane::onEventRowChanged() {
    if (m_syncing) {
        return;
    }
    // A current index that maps to no event (key below 0) leaves the document as it is.
    const auto [key, slot] = m_eventModel->eventAt(m_eventView->currentIndex());
    if (key >= 0) {
        m_syncing = true;
        m_document.setCurrentEvent(key, slot);
        m_syncing = false;
        // Another event shows other actions: nothing of them is selected yet.
        selectCurrentAction();
    }
}

void ListsPane::onActionRowChanged() {
    if (m_syncing) {
        return;
    }
    // With no current index the row is -1, which is still passed to the document; actionChosen is
    // sent only for a real row.
    const int row = m_actionView->currentIndex().row();
    m_syncing = true; // keep the user's (perhaps extended) selection as it is
    m_document.setCurrentActionRow(row);
    m_syncing = false;
    if (row >= 0) {
        // The action's page comes to the front, filled, ready for "Edit".
        Q_EMIT actionChosen(
            m_actionModel->indexOfRow(row).data(ActionListModel::ActionTextRole).toString());
    }
}

// --- Copy, paste, delete, context menus ---

void ListsPane::copySelection(QAbstractItemView* from) {
    // The event list copies the document's current event, not the view's selection. The action
    // list copies every selected row, in the order the selection model reports them.
    ClipboardContent content;
    if (from == m_eventView) {
        content = m_document.copyEvent(m_document.currentKey(), m_document.currentSlot());
    } else if (from == m_actionView) {
        std::vector<int> rows;
        for (const QModelIndex& index : m_actionView->selectionModel()->selectedRows()) {
            rows.push_back(index.row());
        }
        content = m_document.copyActions(rows);
    }
    if (content.isEmpty()) {
        // Nothing is placed on the clipboard when there is nothing to copy; the status bar says so
        // for 4 s.
        m_window.statusBar()->showMessage(QStringLiteral("Nothing selected to copy."), 4000);
        return;
    }
    m_clipboard.set(content);
    m_window.statusBar()->showMessage(
        content.kind == ClipboardContent::Event
            ? QStringLiteral("Event copied.")
            : tr("%n action(s) copied.", nullptr, int(content.actions.size())),
        4000);
}

bool ListsPane::canPaste() const {
    return !m_clipboard.get().isEmpty();
}

// An empty clipboard only shows a message and returns false. Otherwise the document decides where
// the content goes, and its result is reported.
bool ListsPane::pasteOntoKey(int key) {
    const ClipboardContent content = m_clipboard.get();
    if (content.isEmpty()) {
        m_messages->Show(QStringLiteral("Nothing to paste: the clipboard holds no event and no "
                                        "actions.\nSelect an event or actions in a list and copy "
                                        "them with Ctrl+C first."));
        return false;
    }
    return report(m_document.paste(content, key));
}

void ListsPane::deleteIn(QAbstractItemView* in) {
    // The Delete key does what the list's delete button does.
    if (const auto commands = m_listCommands.value(in); !commands.isEmpty()) {
        // click() does nothing on a disabled button, so Delete with no selection does nothing.
        commands.first().second->click();
    }
}

// Each menu entry presses its button and copies the button's enabled state when the menu opens.
// exec blocks until the menu closes, so the menu can live on the stack.
void ListsPane::showListMenu(QAbstractItemView* list, const QPoint& at) {
    m_lastList = list;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this, [this, list] { copySelection(list); });
    menu.addAction(QStringLiteral("Paste"), this, [this] { pasteOntoKey(-1); });
    menu.addSeparator();
    for (const auto& [text, button] : m_listCommands.value(list)) {
        menu.addAction(text, button, &QToolButton::click)->setEnabled(button->isEnabled());
    }
    menu.exec(list->viewport()->mapToGlobal(at));
}

// Records which list last had focus and always passes the event on.
bool ListsPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == m_eventView || watched == m_actionView)) {
        m_lastList = static_cast<QAbstractItemView*>(watched);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qz
