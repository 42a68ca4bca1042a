#pragma once
// Page 2 of the wizard (TabSheet2): the resident overview in DBAdvGrid1 with its selection
// menu, the log memo M1 behind it, and the bottom bar with "beenden" (B1), the print menu
// (DB1) and "weiter" (WB2).

#include <QWidget>
#include <memory>
#include <vector>

#include "gui/mem_table_model.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kelmora::app {
class CareOverview;
}

namespace kelmora::gui {

class ButtonBar;
class GridView;

class CarePage final : public QWidget {
    Q_OBJECT
  public:
    explicit CarePage(QWidget* parent = nullptr);
    ~CarePage() override;

    // Shows the conversion's overview in the grid (the overview is loaded already).
    void showOverview(app::CareOverview& overview);
    // Stops showing it (before the conversion goes away).
    void releaseOverview();
    // While suspended the grid neither follows the overview nor repaints.
    void suspendGrid();
    void resumeGrid();
    // Enables "weiter" and the two overview reports when the overview holds rows.
    void updateForRows();
    // After a run: the memo instead of the grid.
    void showLog();

    QLabel* header() const { return header_; }
    GridView* grid() const { return grid_; }
    MemTableModel* model() const { return model_.get(); }
    QPlainTextEdit* memo() const { return memo_; }
    QPushButton* quit() const { return quit_; }
    QPushButton* print() const { return print_; }
    QPushButton* next() const { return next_; }
    ButtonBar* bar() const { return bar_; }
    QMenu* printMenu() const { return printMenu_; }
    QMenu* selectionMenu() const { return selectionMenu_; }
    QAction* overviewCompressed() const { return compressed_; }
    QAction* overviewDetailed() const { return detailed_; }
    QAction* stationOverview() const { return stations_; }
    QAction* protocol() const { return protocol_; }
    // "Vorschau der Umstellung": what the run would change, before it runs.
    QAction* preview() const { return preview_; }
    // Checked: the preview lists every changed record in an appendix.
    QAction* previewDetail() const { return previewDetail_; }
    // "Prüfliste zur Umstellung": whom to check against the law, who is left out.
    QAction* lawCheck() const { return lawCheck_; }

    // Space on the grid: the mark of the current row, as a click on its box.
    void toggleCurrentMark();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void applySelection(void (app::CareOverview::*change)());

    app::CareOverview* overview_ = nullptr;
    std::unique_ptr<MemTableModel> model_;
    QLabel* header_;
    GridView* grid_;
    QPlainTextEdit* memo_;
    QPushButton* quit_;
    QPushButton* print_;
    QPushButton* next_;
    ButtonBar* bar_;
    QMenu* printMenu_;
    QMenu* selectionMenu_;
    QAction* compressed_;
    QAction* detailed_;
    QAction* stations_;
    QAction* protocol_;
    QAction* preview_;
    QAction* previewDetail_;
    QAction* lawCheck_;
};

// The columns of DBAdvGrid1 over the overview MT1.
std::vector<GridColumn> overviewColumns();

}  // namespace kelmora::gui
