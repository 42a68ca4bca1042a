#pragma once
// The client's conversion log: program directory + client number + "_Kelmora.log", lines
// ended by a line feed, Windows-1252, appended one line per call and never truncated. Every
// line goes to the feedback first (the wizard shows it on screen). A file whose last line was
// cut off (disk full, a killed process) gets a line break before the next line, so that no
// line is glued to a torn one.

#include <functional>
#include <string>

#include "core/feedback.h"
#include "core/line_log.h"
#include "platform/file_system.h"

namespace kelmora::app {

class ConversionLog final : public LineLog {
  public:
    using Clock = std::function<std::string()>;  // "dd.MM.yyyy HH:mm:ss"
    ConversionLog(platform::FileSystem& fs, std::string programDir, std::string clientNumber,
                  Feedback& feedback, Clock clock = {});
    // Calls finish().
    ~ConversionLog() override;
    ConversionLog(const ConversionLog&) = delete;
    ConversionLog& operator=(const ConversionLog&) = delete;

    // Writes one message as a log line; false when the message is empty or the file could
    // not be written. Failed lines are told to the user once, by finish().
    bool write(const std::string& message) override;
    bool lostLines() const override { return lost_; }
    // Tells the user, in one message, that lines could not be written and how many; nothing
    // when all were. Call it before the run's other messages are shown.
    void finish();
    // The file's path (an existing file whose name differs only in letter case is used).
    std::string filePath() const;
    // The line a message becomes.
    std::string lineFor(const std::string& message) const;

    static const std::string& separator();  // 90 "="

  private:
    std::string programDir_, client_;
    Feedback& feedback_;
    Clock clock_;
    platform::FileSystem& fs_;
    // Whether the file's last byte must be looked at before the next line: at the first
    // line, and after a write that failed and may have left part of its line.
    bool checkTail_ = true;
    int failedLines_ = 0;
    bool lost_ = false;  // a line failed since the log was made (finish() does not reset it)
    bool failedToCreate_ = false;  // the first failed line was to create the file
};

// Current local time as "dd.MM.yyyy HH:mm:ss".
std::string localTimestamp();

}  // namespace kelmora::app
