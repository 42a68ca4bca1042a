#pragma once
// The bar at the bottom of a wizard page: "beenden" at the left edge ("zurück" beside it
// where a page has one), the print menu button and "weiter" at fixed distances from the
// right edge (163 and 307 pixels), as the suite's own forms place them. Any of them may be
// absent. Buttons are as wide and high as the suite's, or as their text needs at a larger
// font.

#include <QWidget>

class QPushButton;

namespace kelmora::gui {

class ButtonBar final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kNextOffset = 163;   // "weiter": width minus this
    static constexpr int kPrintOffset = 307;  // "Drucken": width minus this
    static constexpr int kHeight = 48;

    explicit ButtonBar(QWidget* parent = nullptr);
    void setButtons(QPushButton* quit, QPushButton* print, QPushButton* next,
                    QPushButton* back = nullptr);
    // Places the buttons for a bar of the given width.
    void placeButtons(int width);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* quit_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* back_ = nullptr;
};

}  // namespace kelmora::gui
