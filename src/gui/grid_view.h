#pragma once
// A grid that sizes its columns to their contents and then stretches them to fill its width.
// Tab, Shift+Tab and Ctrl+Tab leave it for the page's other controls (the arrow keys move
// within it); a click on a column header sorts the rows for viewing, a third click goes back
// to the table's order. At a narrow width the name columns give way first: the columns
// marked with keepInView keep their width.

#include <QTableView>
#include <vector>

namespace kelmora::gui {

class GridView final : public QTableView {
    Q_OBJECT
  public:
    explicit GridView(QWidget* parent = nullptr);
    // Columns to their contents, then widened in proportion until they fill the viewport.
    void fitColumns();
    // Shows another model (or none) and frees the selection model of the previous one.
    void replaceModel(QAbstractItemModel* model);
    // Columns that must stay readable at the window's minimum size (grade, mark).
    void keepInView(std::vector<int> columns) { keptColumns_ = std::move(columns); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The viewport narrows without a resize of the grid when the vertical scroll bar comes.
    bool viewportEvent(QEvent* event) override;

  private:
    std::vector<int> keptColumns_;
};

}  // namespace kelmora::gui
