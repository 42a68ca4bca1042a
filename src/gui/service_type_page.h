#pragma once
// Page 4 of the wizard (TabSheet4): the service-type list in DBGrid1 (a double click toggles
// a row's mark; the context menu marks all, none or the opposite), the log memo M2 behind
// it, and the bottom bar with "beenden" (B2), the print menu (DB2) and "weiter" (W4).

#include <QWidget>
#include <memory>
#include <vector>

#include "gui/mem_table_model.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kelmora::billing {
class ServiceTypeList;
}

namespace kelmora::gui {

class ButtonBar;
class GridView;

class ServiceTypePage final : public QWidget {
    Q_OBJECT
  public:
    explicit ServiceTypePage(QWidget* parent = nullptr);
    ~ServiceTypePage() override;

    void showList(billing::ServiceTypeList& list);
    void releaseList();
    void suspendGrid();
    void resumeGrid();
    void showLog();

    // The context menu's operations and the double click, as the menu and the mouse use them.
    void selectAll();
    void selectNone();
    void invertSelection();
    void toggleCurrent();

    GridView* grid() const { return grid_; }
    MemTableModel* model() const { return model_.get(); }
    QPlainTextEdit* memo() const { return memo_; }
    QPushButton* quit() const { return quit_; }
    QPushButton* print() const { return print_; }
    QPushButton* next() const { return next_; }
    // "zurück" to page 3 (the prefix), until the run.
    QPushButton* back() const { return back_; }
    // The prefix the run will use, shown above the list.
    void showPrefix(const QString& prefix);
    ButtonBar* bar() const { return bar_; }
    QLabel* header() const { return heading_; }
    QMenu* printMenu() const { return printMenu_; }
    QMenu* selectionMenu() const { return selectionMenu_; }
    QAction* protocol() const { return protocol_; }
    // "Vorschau der Umstellung": what the run would change, before it runs.
    QAction* preview() const { return preview_; }
    // Checked: the preview lists every changed record in an appendix.
    QAction* previewDetail() const { return previewDetail_; }
    // The billing "Prüfliste": where the copies' grades and amounts and the law part.
    QAction* lawCheck() const { return lawCheck_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void applyMarks(void (billing::ServiceTypeList::*change)());

    billing::ServiceTypeList* list_ = nullptr;
    std::unique_ptr<MemTableModel> model_;
    GridView* grid_;
    QPlainTextEdit* memo_;
    QPushButton* quit_;
    QPushButton* back_;
    QLabel* prefixShown_;
    QPushButton* print_;
    QPushButton* next_;
    ButtonBar* bar_;
    QLabel* heading_;
    QMenu* printMenu_;
    QMenu* selectionMenu_;
    QAction* protocol_;
    QAction* preview_;
    QAction* previewDetail_;
    QAction* lawCheck_;
};

// The columns of DBGrid1 over the service-type list MT2.
std::vector<GridColumn> serviceTypeColumns();

}  // namespace kelmora::gui
