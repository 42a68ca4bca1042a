#pragma once
// Where conversion steps write their log lines (the client's conversion log in the program;
// a recorder in tests).

#include <string>

namespace kelmora {

class LineLog {
  public:
    virtual ~LineLog() = default;
    // Writes one message as a log line; false when nothing was written.
    virtual bool write(const std::string& message) = 0;
    // Whether a line could not be written since the log was made: a run whose record is
    // incomplete does not count as done.
    virtual bool lostLines() const { return false; }
};

}  // namespace kelmora
