#pragma once
// The body of a wizard page above its button bar: as large as its texts need where the screen
// has room, and scrolled where it has not (a laptop at 120 or 160 dpi), so that no text is
// squeezed and the button bar stays in view.

#include <QScrollArea>

namespace kelmora::gui {

class PageScrollArea final : public QScrollArea {
    Q_OBJECT
  public:
    // Takes `body` (a widget with the page's layout) as its content.
    explicit PageScrollArea(QWidget* body, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
};

}  // namespace kelmora::gui
