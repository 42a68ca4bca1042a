#pragma once
// Page 3 of the wizard (TabSheet3): what the billing conversion does, the prefix PFEdit, the
// two text options CB_Texte and CB_TextChange, and "weiter" (W3).

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kelmora::gui {

class ButtonBar;

class PrefixPage final : public QWidget {
    Q_OBJECT
  public:
    explicit PrefixPage(QWidget* parent = nullptr);

    QLineEdit* prefix() const { return pfEdit_; }
    QCheckBox* keepTexts() const { return cbTexte_; }
    QCheckBox* adjustTexts() const { return cbTextChange_; }
    QPushButton* next() const { return next_; }
    ButtonBar* bar() const { return bar_; }
    // Back to page 1 (another client, another program area).
    QPushButton* back() const { return back_; }

  private:
    QLineEdit* pfEdit_;
    QCheckBox* cbTexte_;
    QCheckBox* cbTextChange_;
    QPushButton* next_;
    ButtonBar* bar_;
    QPushButton* back_;
};

}  // namespace kelmora::gui
