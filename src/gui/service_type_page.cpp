/*
 * Builds page 4 of the wizard, where the user marks which service types of a billing list to
 * convert and later sees the run's log. showList wraps the list's rows in a MemTableModel that the
 * GridView displays. Marks are changed on the list itself: singly through toggleCurrent, or in
 * bulk through applyMarks, which suspends the model and the grid's painting around the change. The
 * grid and the read-only memo share one layout cell, and showLog swaps them. Space and double
 * clicks reach toggleCurrent through the page's event filter on the grid and its viewport.
 */
#include "gui/service_type_page.h"

#include <QAction>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "billing/service_type_list.h"
#include "gui/button_bar.h"
#include "gui/grid_delegates.h"
#include "gui/grid_view.h"
#include "gui/page_keys.h"
#include "gui/wizard_texts.h"

namespace kelmora::gui {

namespace {

// Index of the X column in serviceTypeColumns, which gets the checkbox delegate.
constexpr int kMarkColumn = 2;
constexpr int kIndicatorWidth = 14;

}  // namespace

std::vector<GridColumn> serviceTypeColumns() {
    using K = GridColumn::Kind;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {
        {"KBZ", "Kurzbezeichnung", left},
        {"NAME", "Name der Leistungsart", left},
        // A click on the box toggles the mark, as on page 2; the double click on the row and
        // the context menu do too.
        {"X", "Umstellen", Qt::AlignCenter, K::Check, true, "J", "N"},
    };
}

ServiceTypePage::ServiceTypePage(QWidget* parent) : QWidget(parent) {
    setObjectName("TabSheet4");
    auto* heading = heading_ = new QLabel(texts::kServiceTypeHeading, this);
    heading->setObjectName("RzLabel7");
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    grid_ = new GridView(this);
    grid_->setObjectName("DBGrid1");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The narrow fixed first column of the grid: the row indicator.
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setFixedWidth(kIndicatorWidth);
    grid_->setItemDelegateForColumn(kMarkColumn, new CheckBoxDelegate(grid_));
    grid_->giveWay({0, 1});
    // Key presses reach the grid itself and double clicks reach its viewport, so the filter is
    // installed on both.
    grid_->installEventFilter(this);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->viewport()->installEventFilter(this);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("M2");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Stays hidden until showLog, sharing the grid's layout cell.
    memo_->hide();

    selectionMenu_ = new QMenu(this);
    selectionMenu_->setObjectName("PopupMenu3");
    connect(addMenuEntry(selectionMenu_, "alle2", texts::kSelectAll, 'a'), &QAction::triggered,
            this, &ServiceTypePage::selectAll);
    connect(addMenuEntry(selectionMenu_, "keine2", texts::kSelectNone, 'k'), &QAction::triggered,
            this, &ServiceTypePage::selectNone);
    connect(addMenuEntry(selectionMenu_, "umkehr2", texts::kInvertSelection, 'u'),
            &QAction::triggered, this, &ServiceTypePage::invertSelection);
    selectionMenu_->addSeparator();
    // The close entry has no slot. Choosing it only closes the menu.
    addMenuEntry(selectionMenu_, "schliessen2", texts::kCloseMenu, 'M');
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // For a scroll area the position arrives in viewport coordinates, hence the viewport's
        // mapToGlobal.
        selectionMenu_->popup(grid_->viewport()->mapToGlobal(at));
    });

    quit_ = new QPushButton(withMnemonic(texts::kQuit, 'b'));
    back_ = new QPushButton(withMnemonic(texts::kBack, 'z'));
    back_->setObjectName("ServiceTypesBack");
    quit_->setObjectName("B2");
    print_ = new QPushButton(withMnemonic(texts::kPrint, 'D'));
    print_->setObjectName("DB2");
    printMenu_ = new QMenu(this);
    printMenu_->setObjectName("PopupMenu4");
    protocol_ = addMenuEntry(printMenu_, "Protokoll2", texts::kProtocol, 'r');
    preview_ = addMenuEntry(printMenu_, "Vorschau2", texts::kPreview, 'V');
    previewDetail_ = addMenuEntry(printMenu_, "VorschauAnhang2", texts::kPreviewDetail, 'A');
    previewDetail_->setCheckable(true);
    lawCheck_ = addMenuEntry(printMenu_, "Pruefliste2", texts::kLawCheck, 'l');
    printMenu_->addSeparator();
    addMenuEntry(printMenu_, "Schliessen4", texts::kCloseMenu, 'M');
    // With a menu set, the print button opens the menu when pressed, and answerPageKeys does the
    // same for Return.
    print_->setMenu(printMenu_);
    next_ = new QPushButton(withMnemonic(texts::kNext, 'w'));
    next_->setObjectName("W4");
    bar_ = new ButtonBar(this);
    bar_->setObjectName("ServiceTypeBar");
    bar_->setButtons(quit_, print_, next_, back_);
    QWidget::setTabOrder(grid_, quit_);
    QWidget::setTabOrder(quit_, back_);
    QWidget::setTabOrder(back_, print_);
    QWidget::setTabOrder(print_, next_);
    // Escape presses quit_.
    answerPageKeys(this, next_, quit_);

    prefixShown_ = new QLabel(this);
    prefixShown_->setObjectName("PrefixShown");
    prefixShown_->setAlignment(Qt::AlignCenter);
    prefixShown_->setTextFormat(Qt::PlainText);

    auto* body = new QGridLayout;  // grid and memo share one place
    body->setContentsMargins(8, 8, 8, 0);
    body->addWidget(grid_, 0, 0);
    body->addWidget(memo_, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(heading);
    layout->addWidget(prefixShown_);
    layout->addLayout(body, 1);
    layout->addWidget(bar_);
}

ServiceTypePage::~ServiceTypePage() {
    // Detaches the model from the grid before destroying it, so the view never holds a dangling
    // model.
    releaseList();
}

void ServiceTypePage::showList(billing::ServiceTypeList& list) {
    if (list_ == &list && model_) return;  // the model follows the list through every refill
    // A different list, or the first one, gets a fresh model over its rows after the old model is
    // released.
    releaseList();
    list_ = &list;
    model_ = std::make_unique<MemTableModel>(list.rows(), serviceTypeColumns());
    grid_->replaceModel(model_.get());
    grid_->fitColumns();
}

void ServiceTypePage::releaseList() {
    grid_->replaceModel(nullptr);
    model_.reset();
    list_ = nullptr;
}

void ServiceTypePage::suspendGrid() {
    // Bulk changes sit between suspendGrid and resumeGrid, so neither the model nor the grid
    // refreshes row by row. Each suspendGrid must be followed by resumeGrid, or the grid stays
    // unpainted.
    if (model_) model_->suspend();
    grid_->setUpdatesEnabled(false);
}

void ServiceTypePage::resumeGrid() {
    if (model_) model_->resume();
    grid_->setUpdatesEnabled(true);
    grid_->fitColumns();
}

void ServiceTypePage::showLog() {
    grid_->hide();
    prefixShown_->hide();  // it spoke of the list
    memo_->show();
    // The end of the run is what the user looks for: now, and once the page has its final
    // layout (the heading may wrap).
    auto toEnd = [memo = memo_] {
        memo->moveCursor(QTextCursor::End);
        memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    };
    // Activating the layout gives the memo its size before the first jump. The timer's second jump
    // runs on the next pass of the event loop and is bound to memo_, so it is dropped if the memo
    // is deleted first.
    layout()->activate();
    toEnd();
    QTimer::singleShot(0, memo_, toEnd);
}

void ServiceTypePage::applyMarks(void (billing::ServiceTypeList::*change)()) {
    if (!list_) return;
    suspendGrid();
    (list_->*change)();
    resumeGrid();
    // After a bulk change the first row becomes current. An empty list leaves the current index as
    // it is.
    if (model_ && model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
}

void ServiceTypePage::selectAll() {
    applyMarks(&billing::ServiceTypeList::selectAll);
}
void ServiceTypePage::selectNone() {
    applyMarks(&billing::ServiceTypeList::selectNone);
}
void ServiceTypePage::invertSelection() {
    applyMarks(&billing::ServiceTypeList::invertSelection);
}

void ServiceTypePage::toggleCurrent() {
    if (!list_ || !model_ || model_->rowCount() == 0) return;
    const QModelIndex current = grid_->currentIndex();
    // Without a current cell the grid stands on its first row, as a data grid always does.
    const int row = current.isValid() ? current.row() : 0;
    // The view's row is mapped through model_->tableRow before it reaches the list.
    list_->toggle(model_->tableRow(row));
    // The current cell is set again after the toggle, on the same column, or on column 0 when
    // there was none.
    grid_->setCurrentIndex(model_->index(row, current.isValid() ? current.column() : 0));
}

void ServiceTypePage::showPrefix(const QString& prefix) {
    // The label's plain-text format, set in the constructor, shows a prefix with markup characters
    // exactly as typed.
    prefixShown_->setText("Präfix der neuen Leistungsarten: " + prefix);
}

bool ServiceTypePage::eventFilter(QObject* watched, QEvent* event) {
    // Only an unmodified Space on the grid toggles. Shift+Space and the like go on to the grid.
    if (watched == grid_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        toggleCurrent();
        return true;
    }
    if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Wherever the double click falls: a row under it becomes current first.
            const QModelIndex under = grid_->indexAt(mouse->position().toPoint());
            if (under.isValid()) grid_->setCurrentIndex(under);
            toggleCurrent();
            // Returning true consumes the double click, so the grid's own double-click handling
            // never runs.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kelmora::gui
