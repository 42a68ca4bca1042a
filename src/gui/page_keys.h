#pragma once
// The wizard by keyboard: the Alt shortcuts of buttons and menu entries, and the keys a page
// answers when none of its controls took them.

#include <QString>

class QAction;
class QMenu;
class QPushButton;
class QWidget;

namespace kelmora::gui {

// `text` with the Alt shortcut on the first `key` (either case): "&weiter". The text shown
// stays the suite's; the letter is underlined.
QString withMnemonic(const QString& text, QChar key);

// A menu entry named `name` (its object name) with the Alt shortcut on `key`.
QAction* addMenuEntry(QMenu* menu, const char* name, const QString& text, QChar key);

// Return and Enter press the focused button, or else `next` ("weiter") when it can be
// pressed; Escape presses `escape` (the page's way out, which asks before edits are lost),
// when given. Controls that use these keys themselves (an open list, the calendar, a date
// being typed) keep them.
void answerPageKeys(QWidget* page, QPushButton* next, QPushButton* escape = nullptr);

}  // namespace kelmora::gui
