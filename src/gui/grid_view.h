#pragma once
// A grid that sizes its columns to their contents and then stretches them to fill its width.

#include <QTableView>

namespace kelmora::gui {

class GridView final : public QTableView {
    Q_OBJECT
  public:
    explicit GridView(QWidget* parent = nullptr);
    // Columns to their contents, then widened in proportion until they fill the viewport.
    void fitColumns();
    // Shows another model (or none) and frees the selection model of the previous one.
    void replaceModel(QAbstractItemModel* model);

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace kelmora::gui
