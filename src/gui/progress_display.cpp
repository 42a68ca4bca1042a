#include "gui/progress_display.h"

#include <algorithm>

namespace kelmora::gui {

ProgressDisplay::ProgressDisplay(QWidget* parent) : QProgressBar(parent) {
    setObjectName("RzPGS");
    setFormat("%p%");
    setAlignment(Qt::AlignCenter);
    setRange(0, 1);
    setValue(0);
    setTextVisible(false);
}

void ProgressDisplay::started(int total) {
    total_ = std::max(total, 0);
    setTextVisible(true);
    // A loop over no rows still has an end: the bar then goes from empty straight to full.
    setRange(0, std::max(total_, 1));
    setValue(0);
}

void ProgressDisplay::advanced(int done) {
    setValue(done >= total_ ? maximum() : std::clamp(done, 0, maximum()));
}

void ProgressDisplay::finished() {
    setTextVisible(false);
}

}  // namespace kelmora::gui
