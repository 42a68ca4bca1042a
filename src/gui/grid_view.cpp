#include "gui/grid_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace kelmora::gui {

GridView::GridView(QWidget* parent) : QTableView(parent) {
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setAlternatingRowColors(false);
}

void GridView::fitColumns() {
    if (!model()) return;
    resizeColumnsToContents();
    const int columns = model()->columnCount();
    int used = 0;
    for (int c = 0; c < columns; ++c) used += columnWidth(c);
    const int available = viewport()->width();
    if (columns == 0 || used <= 0 || used >= available) return;
    const int extra = available - used;
    int given = 0;
    for (int c = 0; c < columns; ++c) {
        const int share = c + 1 == columns ? extra - given : extra * columnWidth(c) / used;
        setColumnWidth(c, columnWidth(c) + share);
        given += share;
    }
}

void GridView::replaceModel(QAbstractItemModel* newModel) {
    QItemSelectionModel* old = selectionModel();
    setModel(newModel);
    if (old && old != selectionModel()) delete old;
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

}  // namespace kelmora::gui
