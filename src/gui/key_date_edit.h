#pragma once
// The key date picker: a date edit that takes a whole date typed over its text ("15.03.2017"
// with everything selected) and refuses, with a message, a date that does not exist
// ("31.02.2017") or lies outside its range, where a plain date edit would correct it without
// a word. A refused text gives way to the date shown before.

#include <QDateEdit>

namespace kelmora::gui {

class KeyDateEdit final : public QDateEdit {
    Q_OBJECT
  public:
    explicit KeyDateEdit(QWidget* parent = nullptr);

    // Why `text` (dd.MM.yyyy, complete) cannot be the key date; empty when it can.
    QString refusal(const QString& text) const;

  signals:
    // A typed date was refused; `why` is the German message for the user.
    void refused(const QString& why);

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // A date typed over the whole selection is collected here, character by character, and
    // only read as a date when the typing ends (Enter, leaving the field): the date edit's
    // own section editing would read "15.03.2017" as 01.03.2017, and correct "31.02.2017" to
    // the 28th without a word.
    void settle();
    bool typing_ = false;
    QString typed_;
};

}  // namespace kelmora::gui
