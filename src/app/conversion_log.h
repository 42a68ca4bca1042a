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
#include "paradox/file_system.h"

namespace kelmora::app {

class ConversionLog final : public LineLog {
  public:
    using Clock = std::function<std::string()>;  // "dd.MM.yyyy HH:mm:ss"
    ConversionLog(std::string programDir, std::string clientNumber, Feedback& feedback,
                  Clock clock = {}, paradox::FileSystem& fs = paradox::realFileSystem());

    // Writes one message as a log line; false when the message is empty or the file could
    // not be written (after telling the user).
    bool write(const std::string& message) override;
    // The file's path (an existing file whose name differs only in letter case is used).
    std::string filePath() const;
    // The line a message becomes.
    std::string lineFor(const std::string& message) const;

    static const std::string& separator();  // 90 "="

  private:
    std::string programDir_, client_;
    Feedback& feedback_;
    Clock clock_;
    paradox::FileSystem& fs_;
    // Whether the file's last byte must be looked at before the next line: at the first
    // line, and after a write that failed and may have left part of its line.
    bool checkTail_ = true;
};

// Current local time as "dd.MM.yyyy HH:mm:ss".
std::string localTimestamp();

}  // namespace kelmora::app
