#pragma once
// The progress display of the status bar (RzPGS): a bar across the whole status bar whose
// percentage text shows only while a conversion loop runs. After a loop it stays full.

#include <QProgressBar>

namespace kelmora::gui {

class ProgressDisplay final : public QProgressBar {
    Q_OBJECT
  public:
    explicit ProgressDisplay(QWidget* parent = nullptr);
    // Percentage text on, total set, count 0.
    void started(int total);
    void advanced(int done);
    // Percentage text off; the count stays where the loop left it.
    void finished();
    int total() const { return total_; }

  private:
    int total_ = 0;
};

}  // namespace kelmora::gui
