#include "gui/button_bar.h"

#include <QPushButton>
#include <QResizeEvent>

namespace kelmora::gui {

namespace {
constexpr int kButtonHeight = 30;
constexpr int kNextWidth = 150;
constexpr int kPrintWidth = 140;
constexpr int kQuitWidth = 150;
constexpr int kEdge = 8;
}  // namespace

ButtonBar::ButtonBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    // "beenden" and the buttons at the right never overlap.
    setMinimumWidth(kEdge + kQuitWidth + kEdge + kPrintOffset);
}

void ButtonBar::setButtons(QPushButton* quit, QPushButton* print, QPushButton* next) {
    quit_ = quit;
    print_ = print;
    next_ = next;
    for (QPushButton* b : {quit_, print_, next_})
        if (b) b->setParent(this);
    placeButtons(width());
}

void ButtonBar::placeButtons(int width) {
    const int y = (kHeight - kButtonHeight) / 2;
    if (quit_) quit_->setGeometry(kEdge, y, kQuitWidth, kButtonHeight);
    if (print_) print_->setGeometry(width - kPrintOffset, y, kPrintWidth, kButtonHeight);
    if (next_) next_->setGeometry(width - kNextOffset, y, kNextWidth, kButtonHeight);
}

void ButtonBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButtons(event->size().width());
}

}  // namespace kelmora::gui
