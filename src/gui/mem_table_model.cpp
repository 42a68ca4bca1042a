/*
 * Serves an in-memory record table to Qt views. order_ maps each model row to a table position,
 * and the columns' field names are resolved to field indexes once and again on each reset. Sorting
 * builds order_ from per-record keys, with German collation and dates turned into day order; the
 * table itself is never reordered. Edits go through the editor callback when one is set, or else
 * through the table's own edit, set and post. Table notifications are ignored while suspended;
 * resuming catches up with one reset.
 */
#include "gui/mem_table_model.h"

#include <QBrush>
#include <QCollator>
#include <QColor>
#include <QFont>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

#include "data/field_text.h"

namespace kelmora::gui {

MemTableModel::MemTableModel(data::MemTable& table, std::vector<GridColumn> columns,
                             QObject* parent)
    : QAbstractTableModel(parent), table_(&table), columns_(std::move(columns)) {
    // Field indexes are resolved before the row count is read, because text() and data() rely on
    // them; a field the table lacks gets -1 and shows as an empty cell.
    resolveFields();
    rows_ = table_->isOpen() ? static_cast<int>(table_->recordCount()) : 0;
    table_->addObserver(this);
}

MemTableModel::~MemTableModel() {
    detach();
}

// Does nothing once table_ is null, so the destructor's call after an explicit detach is harmless;
// the reset tells views that there are zero rows before the pointer goes.
void MemTableModel::detach() {
    if (!table_) return;
    table_->removeObserver(this);
    beginResetModel();
    table_ = nullptr;
    rows_ = 0;
    order_.clear();
    endResetModel();
}

void MemTableModel::resolveFields() {
    fieldIndexes_.clear();
    for (const auto& c : columns_)
        fieldIndexes_.push_back(table_ ? table_->fieldIndex(c.field) : -1);
}

int MemTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString MemTableModel::text(int row, int column) const {
    // Out-of-range rows or columns give an empty text rather than failing; the row is a model row
    // and is mapped through tableRow below.
    if (!table_ || row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return {};
    const int field = fieldIndexes_[static_cast<std::size_t>(column)];
    if (field < 0) return {};
    return QString::fromStdString(data::valueAsText(table_->at(tableRow(row), field)));
}

namespace {

// "23.06.1919" as "19190623", so that dates sort by day; other texts as they are.
QString sortKey(const QString& text) {
    // The pattern is anchored and needs two-digit day and month, so "1.6.1919" stays plain text
    // and sorts as text.
    static const QRegularExpression date("^(\\d\\d)\\.(\\d\\d)\\.(\\d{4})$");
    const auto m = date.match(text);
    return m.hasMatch() ? m.captured(3) + m.captured(2) + m.captured(1) : text;
}

}  // namespace

void MemTableModel::applySort() {
    order_.clear();
    // Leaving order_ empty means the table's own order; this covers column -1, an unknown column,
    // a detached table and an empty table.
    if (sortColumn_ < 0 || sortColumn_ >= columnCount() || !table_ || rows_ == 0) return;
    const int field = fieldIndexes_[static_cast<std::size_t>(sortColumn_)];
    if (field < 0) return;
    std::vector<QString> keys;
    keys.reserve(static_cast<std::size_t>(rows_));
    // Keys are indexed by table position, which matches the identity order that iota gives order_
    // before sorting.
    for (int r = 0; r < rows_; ++r)
        keys.push_back(sortKey(QString::fromStdString(data::valueAsText(table_->at(r, field)))));
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setNumericMode(true);  // "1001" after "999"
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    order_.resize(static_cast<std::size_t>(rows_));
    std::iota(order_.begin(), order_.end(), 0);
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // Descending flips the comparison instead of reversing the result, so ties still keep table
    // order: keys b, a, b at positions 0, 1, 2 give 1, 0, 2 ascending and 0, 2, 1 descending.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int c =
            collator.compare(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
        return descending ? c > 0 : c < 0;
    });
}

void MemTableModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The current cell and the selection stay on their records.
    const QModelIndexList before = persistentIndexList();
    // Each persistent index is remembered by its table position, which survives the reorder; an
    // invalid index is recorded as -1 and comes back invalid.
    std::vector<int> records;
    for (const QModelIndex& i : before) records.push_back(i.isValid() ? tableRow(i.row()) : -1);
    sortColumn_ = column;
    sortOrder_ = order;
    applySort();
    std::vector<int> rowOf(static_cast<std::size_t>(rows_));
    // rowOf inverts order_: with order_ [2, 0, 1], rowOf[2]=0, rowOf[0]=1 and rowOf[1]=2.
    for (int r = 0; r < rows_; ++r) rowOf[static_cast<std::size_t>(tableRow(r))] = r;
    QModelIndexList after;
    for (std::size_t k = 0; k < records.size(); ++k)
        after << (records[k] < 0 || records[k] >= rows_
                      ? QModelIndex()
                      : index(rowOf[static_cast<std::size_t>(records[k])], before[k].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_) return {};
    const GridColumn& col = column(index.column());
    // emphasised_ and toolTip_ take the table position, not the model row, so they stay correct in
    // a sorted view.
    const bool emphasised = emphasised_ && emphasised_(tableRow(index.row()));
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (col.kind == GridColumn::Kind::Check) return {};
            return text(index.row(), index.column());
        case Qt::CheckStateRole:
            if (col.kind != GridColumn::Kind::Check) return {};
            // Any value other than checkedValue, including an empty one or one outside both
            // values, shows as unchecked.
            return text(index.row(), index.column()).toStdString() == col.checkedValue
                       ? Qt::Checked
                       : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(col.alignment);
        case Qt::ForegroundRole:
            if (emphasised) return QBrush(QColor(255, 0, 0));
            return {};
        case Qt::FontRole:
            if (emphasised) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ToolTipRole:
            if (toolTip_) {
                const QString tip = toolTip_(tableRow(index.row()));
                if (!tip.isEmpty()) return tip;
            }
            return {};
        case Qt::BackgroundRole:
            if (col.fixed) return QBrush(QColor(0xE8, 0xE8, 0xE8));
            return {};
        default:
            return {};
    }
}

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !table_ || !(flags(index) & Qt::ItemIsEnabled)) return false;
    const GridColumn& col = column(index.column());
    if (!col.editable) return false;
    std::string newText;
    if (col.kind == GridColumn::Kind::Check && role == Qt::CheckStateRole) {
        const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
        newText = checked ? col.checkedValue : col.uncheckedValue;
    } else if (col.kind == GridColumn::Kind::Text && role == Qt::EditRole) {
        newText = value.toString().toStdString();
    } else {
        return false;
    }
    // With an editor set, the table is not touched here; the editor receives the table position
    // and decides on its own.
    if (editor_) return editor_(tableRow(index.row()), col.field, newText);
    table_->moveTo(tableRow(index.row()));
    // The record is moved to and put into edit state first; if setting the text fails, cancel
    // leaves it out of edit state rather than half changed.
    if (!table_->edit().isOk()) return false;
    if (!table_->setText(col.field, newText).isOk()) {
        table_->cancel();
        return false;
    }
    return table_->post().isOk();  // the table tells us, and we redraw
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return column(section).header;
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& col = column(index.column());
    if (col.editable)
        f |= col.kind == GridColumn::Kind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

void MemTableModel::suspend() {
    // Calls nest: only the resume that matches the outermost suspend triggers the reset.
    ++suspended_;
}

void MemTableModel::resume() {
    // A resume without a matching suspend is ignored, so the count never goes below zero.
    if (suspended_ == 0 || --suspended_ > 0) return;
    rowsReset();
}

void MemTableModel::rowsReset() {
    if (suspended_) return;
    beginResetModel();
    // Fields are resolved again because a reset may come after the table's structure changed, and
    // the sort is reapplied to the new rows.
    resolveFields();
    rows_ = table_ && table_->isOpen() ? static_cast<int>(table_->recordCount()) : 0;
    applySort();
    endResetModel();
}

void MemTableModel::rowInserted(int position) {
    if (suspended_) return;
    const int count = static_cast<int>(table_->recordCount());
    // A single row is inserted in place only when exactly one record was added and the view is
    // unsorted; otherwise the sorted order would be stale, so everything is reset.
    if (count != rows_ + 1 || !order_.empty()) {
        rowsReset();
        return;
    }
    beginInsertRows({}, position, position);
    rows_ = count;
    endInsertRows();
}

// The position argument is unused: the whole grid is reported as changed.
void MemTableModel::rowChanged(int) {
    if (suspended_ || rows_ == 0) return;
    // A changed row may have moved within the order: everything between may have shifted.
    emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

}  // namespace kelmora::gui
