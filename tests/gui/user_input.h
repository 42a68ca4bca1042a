#pragma once
// A user's keys and clicks as the wizard's tests send them, with plain Qt events: the tests
// run where Qt has no test library (the static Qt of the Windows build), under Wine as on
// Linux. Keys go to a widget and, unused, on to its parents, as typed keys do; mouse events
// go to the widget under the pointer (a grid's viewport).

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace kelmora::gui::input {

inline void keyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    if (!widget) return;
    QString text;
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(modifiers & Qt::ControlModifier))
        text = QChar(static_cast<char16_t>(key)).toLower();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) text = "\r";
    if (key == Qt::Key_Escape) text = QChar(0x1b);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Types `text` character by character (digits, letters, dots).
inline void keyClicks(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

inline void mouseEvent(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const QPointF local(at);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void mouseClick(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint at) {
    mouseEvent(widget, QEvent::MouseButtonPress, button, at);
    mouseEvent(widget, QEvent::MouseButtonRelease, button, at);
}

inline void mouseDClick(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint at) {
    mouseEvent(widget, QEvent::MouseButtonPress, button, at);
    mouseEvent(widget, QEvent::MouseButtonRelease, button, at);
    mouseEvent(widget, QEvent::MouseButtonDblClick, button, at);
    mouseEvent(widget, QEvent::MouseButtonRelease, button, at);
}

// Lets the application work for `ms` milliseconds.
inline void wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    } while (timer.elapsed() < ms);
}

inline bool waitForWindowExposed(QWidget* widget, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (widget->windowHandle() && widget->windowHandle()->isExposed()) return true;
        QThread::msleep(5);
    }
    return false;
}

}  // namespace kelmora::gui::input
