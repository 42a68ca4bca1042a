#include "gui/key_date_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace kelmora::gui {
namespace {

const QString kFormat = "dd.MM.yyyy";

// Digits and dots as far as typed, in the places "dd.MM.yyyy" has them.
bool isPartOfTheFormat(const QString& text) {
    if (text.size() > kFormat.size()) return false;
    for (int i = 0; i < text.size(); ++i) {
        const bool dot = kFormat[i] == '.';
        if (dot ? text[i] != '.' : !text[i].isDigit()) return false;
    }
    return true;
}

}  // namespace

KeyDateEdit::KeyDateEdit(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(kFormat);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QString KeyDateEdit::refusal(const QString& text) const {
    const QDate date = QDate::fromString(text, kFormat);
    if (!date.isValid()) return "Der Stichtag \"" + text + "\" ist kein gültiges Datum.";
    if (date < minimumDate() || date > maximumDate())
        return "Der Stichtag \"" + text + "\" liegt außerhalb des erlaubten Bereichs vom " +
               minimumDate().toString(kFormat) + " bis zum " + maximumDate().toString(kFormat) +
               ".";
    return {};
}

QValidator::State KeyDateEdit::validate(QString& input, int& pos) const {
    if (typing_) return QValidator::Intermediate;  // read when the typing ends
    return QDateEdit::validate(input, pos);
}

bool KeyDateEdit::settle() {
    if (!typing_) return true;
    typing_ = false;
    QString text = typed_;
    typed_.clear();
    // Eight digits are a date without its dots.
    if (text.size() == 8 && text.count(QRegularExpression("\\d")) == 8)
        text = text.left(2) + '.' + text.mid(2, 2) + '.' + text.mid(4);
    const QString why = text.size() == kFormat.size() && isPartOfTheFormat(text)
                            ? refusal(text)
                            : "Der Stichtag \"" + text + "\" ist unvollständig (TT.MM.JJJJ).";
    if (why.isEmpty()) {
        setDate(QDate::fromString(text, kFormat));
        startAfresh();
        return true;
    }
    startAfresh();
    emit refused(why);
    return false;
}

void KeyDateEdit::startAfresh() {
    lineEdit()->setText(date().toString(kFormat));
    lineEdit()->selectAll();
    fresh_ = true;
}

void KeyDateEdit::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    // The date edit selects its first section only; a date typed now replaces all of it.
    if (!typing_) startAfresh();
}

void KeyDateEdit::focusOutEvent(QFocusEvent* event) {
    settle();
    QDateEdit::focusOutEvent(event);
}

void KeyDateEdit::keyPressEvent(QKeyEvent* event) {
    const QString ch = event->text();
    const bool dateCharacter = ch.size() == 1 && (ch[0].isDigit() || ch[0] == '.');
    QLineEdit* edit = lineEdit();
    if (!typing_ && dateCharacter &&
        (fresh_ || (edit->hasSelectedText() && edit->selectedText() == edit->text()))) {
        typing_ = true;
        typed_.clear();
    }
    fresh_ = false;  // other keys (arrows, the calendar) edit the date as it stands
    if (typing_) {
        if (dateCharacter && typed_.size() < kFormat.size()) {
            typed_ += ch;
        } else if (event->key() == Qt::Key_Backspace) {
            typed_.chop(1);
        } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A refused date stops here: Enter must not go on to "weiter" with the old one.
            if (settle()) QDateEdit::keyPressEvent(event);
            return;
        } else if (event->key() == Qt::Key_Escape) {
            typing_ = false;
            typed_.clear();
            startAfresh();
            return;
        } else if (!dateCharacter) {
            return;  // other keys wait until the typed date is settled
        }
        const QSignalBlocker quiet(edit);  // the date edit must not read half a date
        edit->setText(typed_);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

}  // namespace kelmora::gui
