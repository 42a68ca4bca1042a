#pragma once
// Page 1 of the wizard (TabSheet1): key date D1, client E1, program areas RG1 and "weiter".

#include <QWidget>
#include <vector>

#include "app/environment.h"
#include "gui/key_date_edit.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kelmora::gui {

class ButtonBar;

class StartPage final : public QWidget {
    Q_OBJECT
  public:
    explicit StartPage(QWidget* parent = nullptr);

    // Empties RG1 and offers these areas, none selected.
    void setProgramAreas(const std::vector<app::ProgramArea>& areas);
    void selectArea(int index);
    int selectedArea() const;  // -1: none

    KeyDateEdit* keyDate() const { return keyDate_; }
    QLineEdit* client() const { return client_; }
    QPushButton* next() const { return next_; }
    QPushButton* quit() const { return quit_; }
    // "Sicherung zurückspielen…": puts the client back to one of its backups.
    QPushButton* restoreBackup() const { return restore_; }
    ButtonBar* bar() const { return bar_; }

  private:
    KeyDateEdit* keyDate_;
    QLineEdit* client_;
    QGroupBox* areaBox_;
    QButtonGroup* areas_;
    QPushButton* next_;
    QPushButton* quit_;
    QPushButton* restore_;
    ButtonBar* bar_;
};

// The German short date text of a date: "01.01.2017".
QString germanDateText(const QDate& date);

}  // namespace kelmora::gui
