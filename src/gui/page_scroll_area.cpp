#include "gui/page_scroll_area.h"

#include <QScreen>

namespace kelmora::gui {
namespace {
// What the window needs beside a page's body: title bar and frame, the button bar, the
// status bar and the page control's margins.
const QSize kAroundTheBody(48, 160);
}  // namespace

PageScrollArea::PageScrollArea(QWidget* body, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(body);
}

QSize PageScrollArea::minimumSizeHint() const {
    const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
    if (!screen()) return content;
    return content.boundedTo(screen()->availableGeometry().size() - kAroundTheBody);
}

QSize PageScrollArea::sizeHint() const {
    return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
}

}  // namespace kelmora::gui
