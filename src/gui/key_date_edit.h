#pragma once
// The key date picker: a date edit that takes a whole date typed into it ("15.03.2017" or
// "15032017", when the field was just entered, after a date was taken or refused, or with
// everything selected) and refuses, with a message, a date that does not exist
// ("31.02.2017") or lies outside its range, where a plain date edit would correct it without
// a word. The typed date is read when the field is left (Tab, a click elsewhere) or on
// Enter. A refused text gives way to the date in force, and the next typing starts anew.

#include <QDateEdit>

namespace kelmora::gui {

class KeyDateEdit final : public QDateEdit {
    Q_OBJECT
  public:
    explicit KeyDateEdit(QWidget* parent = nullptr);

    // Why `text` (dd.MM.yyyy, complete) cannot be the key date; empty when it can.
    QString refusal(const QString& text) const;
    // Reads a date being typed now; false when it was refused (the field shows the date in
    // force, and `refused` was emitted). Called before the date is used.
    bool settle();

  signals:
    // A typed date was refused; `why` is the German message for the user.
    void refused(const QString& why);

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // A date typed over the whole selection is collected here, character by character, and
    // only read as a date when the typing ends (Enter, leaving the field): the date edit's
    // own section editing would read "15.03.2017" as 01.03.2017, and correct "31.02.2017" to
    // the 28th without a word.
    void startAfresh();
    bool typing_ = false;
    bool fresh_ = true;  // the next date character typed starts a whole date
    QString typed_;
};

}  // namespace kelmora::gui
