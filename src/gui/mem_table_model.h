#pragma once
// A table model over an in-memory record table: one model column per declared column (a
// field shown as text or as a check box), rows in the table's current order or, sorted by a
// column for viewing, in an order of the model's own that leaves the table as it is (a run
// walks the table's order). It follows the table through MemTableObserver; while suspended
// it ignores the table's notifications and catches up in one step on resume, so that bulk
// changes are drawn once. Rows passed in and out (text, the callbacks) are the model's rows
// unless named the table's.

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "data/mem_table.h"

namespace kelmora::gui {

struct GridColumn {
    enum class Kind { Text, Check };
    std::string field;
    QString header;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Kind kind = Kind::Text;
    bool editable = false;
    // Check boxes: the value a checked and an unchecked box stands for.
    std::string checkedValue = "Y", uncheckedValue = "N";
    bool fixed = false;  // drawn like a header column
};

class MemTableModel final : public QAbstractTableModel, private data::MemTableObserver {
    Q_OBJECT
  public:
    MemTableModel(data::MemTable& table, std::vector<GridColumn> columns,
                  QObject* parent = nullptr);
    ~MemTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts the rows for viewing by a column (numbers as numbers, dates by day, text as a
    // German reader sorts it; ties keep the table's order); column -1 is the table's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The table position of a row of the model.
    int tableRow(int row) const {
        return order_.empty() ? row : order_[static_cast<std::size_t>(row)];
    }

    const GridColumn& column(int c) const { return columns_[static_cast<std::size_t>(c)]; }
    // The text of a field of a row, as shown.
    QString text(int row, int column) const;
    // Rows drawn in red and bold. Given the table's position.
    void setEmphasisedRows(std::function<bool(int)> emphasised) {
        emphasised_ = std::move(emphasised);
    }
    // Who makes a user's edit of a cell, when the rules of the rows decide more than the
    // field's type (e.g. a mark that a row without a grade may not take): given the row, the
    // field and the new text, it changes the table or refuses (false).
    using Editor = std::function<bool(int row, const std::string& field, const std::string& text)>;
    void setEditor(Editor editor) { editor_ = std::move(editor); }
    // A tooltip on every cell of a row ("" for none). Given the table's position.
    void setRowToolTips(std::function<QString(int)> toolTip) { toolTip_ = std::move(toolTip); }

    void suspend();
    void resume();
    // Stops following the table (the table is about to go away).
    void detach();

  private:
    void rowsReset() override;
    void rowInserted(int position) override;
    void rowChanged(int position) override;
    void resolveFields();
    void applySort();  // order_ anew from the table, for sortColumn_

    data::MemTable* table_;
    std::vector<GridColumn> columns_;
    std::vector<int> fieldIndexes_;
    int rows_ = 0;
    int suspended_ = 0;
    std::vector<int> order_;  // model row -> table position; empty: the table's order
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::function<bool(int)> emphasised_;
    std::function<QString(int)> toolTip_;
    Editor editor_;
};

}  // namespace kelmora::gui
