/*
 * Builds wizard page 2 and ties it to an app::CareOverview. showOverview wraps the overview's
 * table in a MemTableModel with the columns from overviewColumns, and its callbacks write edits of
 * the grade and mark cells back to the overview. The model and its callbacks keep a raw pointer to
 * the overview, so releaseOverview must run before that overview goes away. Each showOverview call
 * releases the previous overview first. The grid and the read-only log memo share one layout cell,
 * and showLog swaps them. Selection menu actions run an overview method between suspendGrid and
 * resumeGrid.
 */
#include "gui/care_page.h"

#include "care/care_codes.h"

#include <QAction>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/care_overview.h"
#include "gui/button_bar.h"
#include "gui/grid_delegates.h"
#include "gui/grid_view.h"
#include "gui/page_keys.h"
#include "gui/wizard_texts.h"

namespace kelmora::gui {

namespace {

// Column indexes into overviewColumns, counted from 0; reordering those entries means changing
// these and the giveWay list below.
constexpr int kGradeColumn = 8;
constexpr int kEakColumn = 7;
constexpr int kMarkColumn = 9;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

// The grades a user can choose in the grid: "G1".."G5".
QStringList gradeCodes() {
    QStringList codes;
    // The order follows care::kAllCareGrades, and these strings are the only values the grade
    // column's ChoiceDelegate can write.
    for (care::CareGrade grade : care::kAllCareGrades) codes << care::codeOf(grade);
    return codes;
}

}  // namespace

std::vector<GridColumn> overviewColumns() {
    using K = GridColumn::Kind;
    // The order of entries fixes the column numbers used on this page, and the names "PGrad" and
    // "Umstellen" must match those the editor callback in showOverview tests.
    return {
        {"BNR", "", kLeft, K::Text, false, "Y", "N", true},
        // The number the log names a resident by ("Btr #38"), so that log and grid match.
        {"INTBNR", "Btr #", kRight},
        {"BStationKBZ", "Station/WB", kLeft},
        {"BName", "Name", kLeft},
        {"BVorname", "Vorname", kLeft},
        {"BGebDat", "Geburtsdatum", kCentre},
        {"PStufe", "Pflegestufe per Stichtag", kRight},
        {"EAK", "eingeschr. Alltagskompetenz", kCentre, K::Check, false},
        {"PGrad", "Pflegegrad (nach Umstellung)", kRight, K::Text, true},
        {"Umstellen", "Umstellen", kCentre, K::Check, true},
    };
}

CarePage::CarePage(QWidget* parent) : QWidget(parent) {
    setObjectName("TabSheet2");
    header_ = new QLabel(texts::kOverviewHeading, this);
    header_->setObjectName("RzLabel4");
    header_->setAlignment(Qt::AlignCenter);
    header_->setWordWrap(true);  // a narrow window, a long protocol path
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);

    grid_ = new GridView(this);
    grid_->setObjectName("DBAdvGrid1");
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key starts editing an editable cell, except plain space, which the event filter
    // installed below takes first.
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid_->verticalHeader()->hide();
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->setItemDelegateForColumn(kGradeColumn, new ChoiceDelegate(gradeCodes(), grid_));
    auto* checks = new CheckBoxDelegate(grid_);
    grid_->setItemDelegateForColumn(kEakColumn, checks);
    grid_->setItemDelegateForColumn(kMarkColumn, checks);
    // Station, names and birth date give way first; the numbers, grade and mark stay whole.
    grid_->giveWay({2, 3, 4, 5, 6, kEakColumn});
    // Lets eventFilter see key presses before the grid does, for the space-bar mark.
    grid_->installEventFilter(this);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("M1");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Hidden until showLog; a fixed font without wrapping keeps each log line on one row.
    memo_->hide();

    selectionMenu_ = new QMenu(this);
    selectionMenu_->setObjectName("CareSelectionMenu");
    QAction* all = addMenuEntry(selectionMenu_, "alle1", texts::kSelectAll, 'a');
    QAction* none = addMenuEntry(selectionMenu_, "keine1", texts::kSelectNone, 'k');
    QAction* invert = addMenuEntry(selectionMenu_, "umkehr1", texts::kInvertSelection, 'u');
    selectionMenu_->addSeparator();
    addMenuEntry(selectionMenu_, "schliessen1", texts::kCloseMenu, 'M');
    connect(all, &QAction::triggered, this,
            [this] { applySelection(&app::CareOverview::selectAll); });
    connect(none, &QAction::triggered, this,
            [this] { applySelection(&app::CareOverview::selectNone); });
    connect(invert, &QAction::triggered, this,
            [this] { applySelection(&app::CareOverview::invertSelection); });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // For a table view, customContextMenuRequested reports positions in viewport coordinates,
        // so the point is mapped from the viewport, not from the grid.
        selectionMenu_->popup(grid_->viewport()->mapToGlobal(at));
    });

    quit_ = new QPushButton(withMnemonic(texts::kQuit, 'b'));
    quit_->setObjectName("B1");
    print_ = new QPushButton(withMnemonic(texts::kPrint, 'D'));
    print_->setObjectName("DB1");
    printMenu_ = new QMenu(this);
    printMenu_->setObjectName("CarePrintMenu");
    compressed_ = addMenuEntry(printMenu_, "Komprimiert1", texts::kOverviewCompressed, 'k');
    detailed_ = addMenuEntry(printMenu_, "Detailliert1", texts::kOverviewDetailed, 'd');
    printMenu_->addSeparator();
    stations_ = addMenuEntry(printMenu_, "Stationen1", texts::kStationOverview, 'P');
    printMenu_->addSeparator();
    protocol_ = addMenuEntry(printMenu_, "Protokoll1", texts::kProtocol, 'r');
    preview_ = addMenuEntry(printMenu_, "Vorschau1", texts::kPreview, 'V');
    previewDetail_ = addMenuEntry(printMenu_, "VorschauAnhang1", texts::kPreviewDetail, 'A');
    previewDetail_->setCheckable(true);
    lawCheck_ = addMenuEntry(printMenu_, "Pruefliste1", texts::kLawCheck, 'l');
    printMenu_->addSeparator();
    addMenuEntry(printMenu_, "Schliessen1", texts::kCloseMenu, 'M');
    print_->setMenu(printMenu_);
    next_ = new QPushButton(withMnemonic(texts::kNext, 'w'));
    next_->setObjectName("WB2");
    bar_ = new ButtonBar(this);
    bar_->setObjectName("CareBar");
    bar_->setButtons(quit_, print_, next_);
    QWidget::setTabOrder(grid_, quit_);
    QWidget::setTabOrder(quit_, print_);
    QWidget::setTabOrder(print_, next_);
    answerPageKeys(this, next_, quit_);
    updateForRows();

    auto* body = new QGridLayout;  // grid and memo share one place
    body->setContentsMargins(8, 8, 8, 0);
    body->addWidget(grid_, 0, 0);
    body->addWidget(memo_, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(header_);
    layout->addLayout(body, 1);
    layout->addWidget(bar_);
}

// Detaches the grid first: model_ is destroyed right after this body, but the grid, as a child
// widget, is destroyed only later in ~QWidget and would still point at the freed model.
CarePage::~CarePage() {
    releaseOverview();
}

void CarePage::showOverview(app::CareOverview& overview) {
    // The previous model is detached and freed first, so the grid never shows a model whose
    // overview has been replaced.
    releaseOverview();
    overview_ = &overview;
    model_ = std::make_unique<MemTableModel>(overview.table(), overviewColumns());
    // The lambdas capture the overview pointer by value, so they stay usable only until
    // releaseOverview drops the model that holds them.
    model_->setEmphasisedRows([c = overview_](int row) { return c->rowUndetermined(row); });
    model_->setRowToolTips(
        [c = overview_](int row) { return QString::fromStdString(c->rowHint(row)); });
    model_->setEditor(
        [c = overview_](int row, const std::string& field, const std::string& text) {
            // Only the mark and grade cells are written back: the text "Y" marks the row and any
            // other text unmarks it; every other field reports false.
            if (field == "Umstellen") return c->setMarked(row, text == "Y");
            if (field == "PGrad") return c->chooseGrade(row, text);
            return false;
        });
    grid_->replaceModel(model_.get());
    // Starts on the first row in column 1, the "Btr #" column, not the untitled column 0.
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 1));
    grid_->fitColumns();
    updateForRows();
}

void CarePage::releaseOverview() {
    // Grid first, then model: the view must drop its pointer before the model is freed.
    grid_->replaceModel(nullptr);
    model_.reset();
    overview_ = nullptr;
}

void CarePage::suspendGrid() {
    if (model_) model_->suspend();
    grid_->setUpdatesEnabled(false);
}

void CarePage::resumeGrid() {
    if (model_) model_->resume();
    grid_->setUpdatesEnabled(true);
}

void CarePage::updateForRows() {
    // Counts the records of the overview's table, not the model's rows, and is false when no
    // overview is bound.
    const bool rows = overview_ && overview_->table().recordCount() > 0;
    next_->setEnabled(rows);
    compressed_->setEnabled(rows);
    detailed_->setEnabled(rows);
}

void CarePage::showLog() {
    grid_->hide();
    memo_->show();
}

void CarePage::toggleCurrentMark() {
    if (!model_ || model_->rowCount() == 0 || !grid_->isVisible()) return;
    const QModelIndex current = grid_->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const QModelIndex mark = model_->index(row, kMarkColumn);
    // Reads the current state and writes its opposite through setData with the check-state role,
    // the same call the check-box delegate makes on a click, so the model treats both alike.
    const bool marked =
        model_->data(mark, Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    model_->setData(mark, marked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool CarePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // An open grade list has the keys itself; on the grid, space is the mark.
        toggleCurrentMark();
        // Consuming the event keeps it from the grid, so plain space never starts a cell editor;
        // Shift+space and other keys pass on.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs one overview method with the grid suspended, so a change to many rows is shown once on
// resume. It then puts the current cell back on row 0, column 1, and does nothing without a bound
// overview.
void CarePage::applySelection(void (app::CareOverview::*change)()) {
    if (!overview_) return;
    suspendGrid();
    (overview_->*change)();
    resumeGrid();
    if (model_ && model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 1));
}

}  // namespace kelmora::gui
