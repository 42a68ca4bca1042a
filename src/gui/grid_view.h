#pragma once
// A grid that sizes its columns to their contents and then stretches them to fill its width.
// Tab, Shift+Tab and Ctrl+Tab leave it for the page's other controls (the arrow keys move
// within it); a click on a column header sorts the rows for viewing, a third click goes back
// to the table's order. At a narrow width the columns named by giveWay (the names first)
// become narrower, down to a third of their width; the others (numbers, grade, mark) keep
// theirs.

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
    // The columns that give way when the grid is too narrow for all of them.
    void giveWay(std::vector<int> columns) { yielding_ = std::move(columns); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The viewport narrows without a resize of the grid when the vertical scroll bar comes.
    bool viewportEvent(QEvent* event) override;

  private:
    std::vector<int> yielding_;
};

}  // namespace kelmora::gui
