/*
 * Routes Return, Enter and Escape on a page to its buttons through an event filter that the page
 * owns. It also adds Alt mnemonics to button and menu texts by putting an ampersand before a
 * letter.
 */
#include "gui/page_keys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace kelmora::gui {
namespace {

class PageKeys final : public QObject {
  public:
    PageKeys(QWidget* page, QPushButton* next, QPushButton* escape)
        : QObject(page), next_(next), escape_(escape) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift, Ctrl, Alt and similar modifiers leave the key to others. Enter on the number pad
        // carries KeypadModifier and still counts.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A focused button is what the user means; outside a dialog Qt leaves it be.
            if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
                focused && focused->isEnabled()) {
                // A button with a menu opens that menu instead of being clicked.
                focused->menu() ? focused->showMenu() : focused->click();
                return true;
            }
            // When there is no usable focused button, Return falls to next_. If that press fails,
            // the filter returns false and the key goes on to the page.
            return press(next_);
        }
        if (key->key() == Qt::Key_Escape) return press(escape_);
        return false;
    }

  private:
    static bool press(QPushButton* button) {
        // A button that is absent, disabled, hidden or already deleted (the QPointer is then null)
        // leaves the key unhandled.
        if (!button || !button->isEnabled() || !button->isVisible()) return false;
        button->click();
        return true;
    }
    QPointer<QPushButton> next_, escape_;
};

}  // namespace

QString withMnemonic(const QString& text, QChar key) {
    const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0) return text;
    QString marked = text;
    // Example: text "weiter" with key 'w' gives "&weiter". With no match the text comes back
    // unchanged.
    marked.insert(at, '&');
    return marked;
}

QAction* addMenuEntry(QMenu* menu, const char* name, const QString& text, QChar key) {
    QAction* action = menu->addAction(withMnemonic(text, key));
    action->setObjectName(name);
    return action;
}

void answerPageKeys(QWidget* page, QPushButton* next, QPushButton* escape) {
    // The filter is parented to the page, so it is deleted with it.
    page->installEventFilter(new PageKeys(page, next, escape));
}

}  // namespace kelmora::gui
