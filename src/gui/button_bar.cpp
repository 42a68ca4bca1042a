/*
 * Lays out up to four optional buttons in a bar: quit and back from the left edge, next and print
 * at fixed distances from the right edge. Each button takes at least the suite's width and height,
 * or more when its text needs it, so the bar's height and minimum width grow with the font.
 * setButtons reparents the buttons and sets these limits before placing them, and resizeEvent
 * places them again for each new width.
 */
#include "gui/button_bar.h"

#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

namespace kelmora::gui {

namespace {
constexpr int kButtonHeight = 30;
constexpr int kNextWidth = 150;
constexpr int kPrintWidth = 140;
constexpr int kQuitWidth = 150;
constexpr int kEdge = 8;
constexpr int kGap = 4;  // between "Drucken" and "weiter"

// A button's size: the suite's, or what its text needs.
int widthOf(const QPushButton* b, int suites) {
    // The larger of the suite's width and the size hint, so a larger font widens the button but
    // never shrinks it.
    return std::max(suites, b->sizeHint().width());
}
int heightOf(const QPushButton* b) {
    return std::max(kButtonHeight, b->sizeHint().height());
}

}  // namespace

ButtonBar::ButtonBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    // "beenden" and the buttons at the right never overlap.
    setMinimumWidth(kEdge + kQuitWidth + kEdge + kPrintOffset);
}

void ButtonBar::setButtons(QPushButton* quit, QPushButton* print, QPushButton* next,
                           QPushButton* back) {
    quit_ = quit;
    print_ = print;
    next_ = next;
    back_ = back;
    int height = kButtonHeight;
    for (QPushButton* b : {quit_, print_, next_, back_})
        if (b) {
            b->setParent(this);
            height = std::max(height, heightOf(b));
        }
    // At least kHeight, or the tallest button with an edge above and below.
    setFixedHeight(std::max(kHeight, height + 2 * kEdge));
    const int left = kEdge + (quit_ ? widthOf(quit_, kQuitWidth) + kEdge : 0) +
                     (back_ ? widthOf(back_, kQuitWidth) + kEdge : 0);
    // How far next's left edge lies from the right edge: kNextOffset, plus however much next is
    // wider than kNextWidth; e.g. a size hint 20 wider adds 20.
    const int nextRoom =
        next_ ? std::max(kNextOffset, widthOf(next_, kNextWidth) + kNextOffset - kNextWidth) : 0;
    const int right =
        print_ ? std::max(kPrintOffset, nextRoom + kGap + widthOf(print_, kPrintWidth)) : nextRoom;
    setMinimumWidth(left + right);
    placeButtons(width());
}

void ButtonBar::placeButtons(int width) {
    auto place = [&](QPushButton* b, int x, int suites) {
        const int h = heightOf(b);
        // Centred vertically in the bar.
        b->setGeometry(x, (height() - h) / 2, widthOf(b, suites), h);
    };
    if (quit_) place(quit_, kEdge, kQuitWidth);
    if (back_) place(back_, kEdge + widthOf(quit_ ? quit_ : back_, kQuitWidth) + kEdge, kQuitWidth);
    // At the suite's distances from the right edge, or further left where a larger font
    // makes the buttons wider.
    const int nextX =
        next_ ? width - std::max(kNextOffset, widthOf(next_, kNextWidth) + kNextOffset - kNextWidth)
              : width;
    if (next_) place(next_, nextX, kNextWidth);
    if (print_)
        place(print_, std::min(width - kPrintOffset, nextX - kGap - widthOf(print_, kPrintWidth)),
              kPrintWidth);
}

void ButtonBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButtons(event->size().width());
}

}  // namespace kelmora::gui
