#include "gui/mem_table_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include "data/field_text.h"

namespace kelmora::gui {

MemTableModel::MemTableModel(data::MemTable& table, std::vector<GridColumn> columns,
                             QObject* parent)
    : QAbstractTableModel(parent), table_(&table), columns_(std::move(columns)) {
    resolveFields();
    rows_ = table_->isOpen() ? static_cast<int>(table_->recordCount()) : 0;
    table_->addObserver(this);
}

MemTableModel::~MemTableModel() {
    detach();
}

void MemTableModel::detach() {
    if (!table_) return;
    table_->removeObserver(this);
    beginResetModel();
    table_ = nullptr;
    rows_ = 0;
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
    if (!table_ || row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return {};
    const int field = fieldIndexes_[static_cast<std::size_t>(column)];
    if (field < 0) return {};
    return QString::fromStdString(data::valueAsText(table_->at(row, field)));
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_) return {};
    const GridColumn& col = column(index.column());
    const bool emphasised = emphasised_ && emphasised_(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (col.kind == GridColumn::Kind::Check) return {};
            return text(index.row(), index.column());
        case Qt::CheckStateRole:
            if (col.kind != GridColumn::Kind::Check) return {};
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
                const QString tip = toolTip_(index.row());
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
    if (editor_) return editor_(index.row(), col.field, newText);
    table_->moveTo(index.row());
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
    ++suspended_;
}

void MemTableModel::resume() {
    if (suspended_ == 0 || --suspended_ > 0) return;
    rowsReset();
}

void MemTableModel::rowsReset() {
    if (suspended_) return;
    beginResetModel();
    resolveFields();
    rows_ = table_ && table_->isOpen() ? static_cast<int>(table_->recordCount()) : 0;
    endResetModel();
}

void MemTableModel::rowInserted(int position) {
    if (suspended_) return;
    const int count = static_cast<int>(table_->recordCount());
    if (count != rows_ + 1) {
        rowsReset();
        return;
    }
    beginInsertRows({}, position, position);
    rows_ = count;
    endInsertRows();
}

void MemTableModel::rowChanged(int) {
    if (suspended_ || rows_ == 0) return;
    // A changed row may have moved within the order: everything between may have shifted.
    emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

}  // namespace kelmora::gui
