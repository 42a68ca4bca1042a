#pragma once
// The bar at the bottom of a wizard page: "beenden" at the left edge, the print menu button
// and "weiter" at fixed distances from the right edge (163 and 307 pixels), as the suite's
// own forms place them. Any of the three may be absent.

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
    void setButtons(QPushButton* quit, QPushButton* print, QPushButton* next);
    // Places the buttons for a bar of the given width.
    void placeButtons(int width);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* quit_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* next_ = nullptr;
};

}  // namespace kelmora::gui
