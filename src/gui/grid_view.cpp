/*
 * Keeps a QTableView's columns fitted to its viewport. fitColumns runs on every resize of the view
 * and of the viewport: it first sizes the columns to their contents, then narrows the giveWay
 * columns or widens all of them. The view starts unsorted with a clearable sort indicator, and
 * Ctrl+Tab moves the focus on.
 */
#include "gui/grid_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>

namespace kelmora::gui {

GridView::GridView(QWidget* parent) : QTableView(parent) {
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setAlternatingRowColors(false);
    setTabKeyNavigation(false);
    // Set before sorting is enabled, because enabling sorts by the indicator's section, and -1
    // names none, so the rows open in table order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setSortIndicatorClearable(true);
    setSortingEnabled(true);
}

bool GridView::viewportEvent(QEvent* event) {
    const bool handled = QTableView::viewportEvent(event);
    // Runs after the base class has handled the event, so the viewport's new width is read.
    if (event->type() == QEvent::Resize) fitColumns();
    return handled;
}

void GridView::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab would reach the page control, which turns pages on it: here it moves on.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        const bool back =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridView::fitColumns() {
    if (!model()) return;
    resizeColumnsToContents();
    const int columns = model()->columnCount();
    int used = 0;
    for (int c = 0; c < columns; ++c) used += columnWidth(c);
    const int available = viewport()->width();
    if (columns == 0 || used <= 0) return;
    if (used > available) {
        // Too narrow: the yielding columns give up what is missing, in proportion, down to a
        // third of their width, so that the others stay whole.
        int yielding = 0;
        for (int c : yielding_)
            if (c < columns) yielding += columnWidth(c);
        if (yielding <= 0) return;
        // Example: used 900, available 800 and yielding 300 give missing 100, so a yielding column
        // of 150 gives up 50. With available 500 the cut stops at 200, and the grid scrolls.
        const int missing = std::min(used - available, yielding * 2 / 3);
        int given = 0;
        for (std::size_t k = 0; k < yielding_.size(); ++k) {
            const int c = yielding_[k];
            if (c >= columns) continue;
            const int share =
                k + 1 == yielding_.size() ? missing - given : missing * columnWidth(c) / yielding;
            setColumnWidth(c, columnWidth(c) - share);
            given += share;
        }
        return;
    }
    if (used == available) return;
    const int extra = available - used;
    int given = 0;
    for (int c = 0; c < columns; ++c) {
        // Shares round down, so the last column takes the remainder. With extra 100 over used 500,
        // a 100-pixel column gets 20, and the total lands exactly on the viewport width.
        const int share = c + 1 == columns ? extra - given : extra * columnWidth(c) / used;
        setColumnWidth(c, columnWidth(c) + share);
        given += share;
    }
}

void GridView::replaceModel(QAbstractItemModel* newModel) {
    QItemSelectionModel* old = selectionModel();
    setModel(newModel);
    // setModel leaves the old selection model to its owner, so it is deleted here once a different
    // one is in place.
    if (old && old != selectionModel()) delete old;
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

}  // namespace kelmora::gui
