#include "gui/care_page.h"

#include <QAction>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "care/care_conversion.h"
#include "gui/button_bar.h"
#include "gui/grid_delegates.h"
#include "gui/grid_view.h"
#include "gui/wizard_texts.h"

namespace kelmora::gui {

namespace {

constexpr int kGradeColumn = 7;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

QAction* menuEntry(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

}  // namespace

std::vector<GridColumn> overviewColumns() {
    using K = GridColumn::Kind;
    return {
        {"BNR", "", kLeft, K::Text, false, "Y", "N", true},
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
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);

    grid_ = new GridView(this);
    grid_->setObjectName("DBAdvGrid1");
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid_->verticalHeader()->hide();
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->setItemDelegateForColumn(kGradeColumn,
                                    new ChoiceDelegate({"G1", "G2", "G3", "G4", "G5"}, grid_));
    auto* checks = new CheckBoxDelegate(grid_);
    grid_->setItemDelegateForColumn(6, checks);
    grid_->setItemDelegateForColumn(8, checks);

    m1_ = new QPlainTextEdit(this);
    m1_->setObjectName("M1");
    m1_->setReadOnly(true);
    m1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    m1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m1_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m1_->hide();

    selectionMenu_ = new QMenu(this);
    selectionMenu_->setObjectName("PopupMenu2");
    QAction* all = menuEntry(selectionMenu_, "alle1", texts::kSelectAll);
    QAction* none = menuEntry(selectionMenu_, "keine1", texts::kSelectNone);
    QAction* invert = menuEntry(selectionMenu_, "umkehr1", texts::kInvertSelection);
    selectionMenu_->addSeparator();
    menuEntry(selectionMenu_, "schliessen1", texts::kCloseMenu);
    connect(all, &QAction::triggered, this,
            [this] { applySelection(&care::CareLevelConversion::selectAll); });
    connect(none, &QAction::triggered, this,
            [this] { applySelection(&care::CareLevelConversion::selectNone); });
    connect(invert, &QAction::triggered, this,
            [this] { applySelection(&care::CareLevelConversion::invertSelection); });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        selectionMenu_->popup(grid_->viewport()->mapToGlobal(at));
    });

    b1_ = new QPushButton(texts::kQuit);
    b1_->setObjectName("B1");
    db1_ = new QPushButton(texts::kPrint);
    db1_->setObjectName("DB1");
    printMenu_ = new QMenu(this);
    printMenu_->setObjectName("PopupMenu1");
    compressed_ = menuEntry(printMenu_, "Komprimiert1", texts::kOverviewCompressed);
    detailed_ = menuEntry(printMenu_, "Detailliert1", texts::kOverviewDetailed);
    printMenu_->addSeparator();
    stations_ = menuEntry(printMenu_, "Stationen1", texts::kStationOverview);
    printMenu_->addSeparator();
    protocol_ = menuEntry(printMenu_, "Protokoll1", texts::kProtocol);
    preview_ = menuEntry(printMenu_, "Vorschau1", texts::kPreview);
    previewDetail_ = menuEntry(printMenu_, "VorschauAnhang1", texts::kPreviewDetail);
    previewDetail_->setCheckable(true);
    lawCheck_ = menuEntry(printMenu_, "Pruefliste1", texts::kLawCheck);
    printMenu_->addSeparator();
    menuEntry(printMenu_, "Schliessen1", texts::kCloseMenu);
    db1_->setMenu(printMenu_);
    wb2_ = new QPushButton(texts::kNext);
    wb2_->setObjectName("WB2");
    bar_ = new ButtonBar(this);
    bar_->setObjectName("CareBar");
    bar_->setButtons(b1_, db1_, wb2_);
    updateForRows();

    auto* body = new QGridLayout;  // grid and memo share one place
    body->setContentsMargins(8, 8, 8, 0);
    body->addWidget(grid_, 0, 0);
    body->addWidget(m1_, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(header_);
    layout->addLayout(body, 1);
    layout->addWidget(bar_);
}

CarePage::~CarePage() {
    releaseOverview();
}

void CarePage::showOverview(care::CareLevelConversion& conversion) {
    releaseOverview();
    conversion_ = &conversion;
    model_ = std::make_unique<MemTableModel>(conversion.overview(), overviewColumns());
    model_->setEmphasisedRows([c = conversion_](int row) { return c->rowUndetermined(row); });
    model_->setRowToolTips(
        [c = conversion_](int row) { return QString::fromStdString(c->rowHint(row)); });
    model_->setEditor(
        [c = conversion_](int row, const std::string& field, const std::string& text) {
            if (field == "Umstellen") return c->setMarked(row, text == "Y");
            if (field == "PGrad") return c->chooseGrade(row, text);
            return false;
        });
    grid_->replaceModel(model_.get());
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 1));
    grid_->fitColumns();
    updateForRows();
}

void CarePage::releaseOverview() {
    grid_->replaceModel(nullptr);
    model_.reset();
    conversion_ = nullptr;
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
    const bool rows = conversion_ && conversion_->overview().recordCount() > 0;
    wb2_->setEnabled(rows);
    compressed_->setEnabled(rows);
    detailed_->setEnabled(rows);
}

void CarePage::showLog() {
    grid_->hide();
    m1_->show();
}

void CarePage::applySelection(void (care::CareLevelConversion::*change)()) {
    if (!conversion_) return;
    suspendGrid();
    (conversion_->*change)();
    resumeGrid();
    if (model_ && model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 1));
}

}  // namespace kelmora::gui
