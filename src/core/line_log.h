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
};

}  // namespace kelmora
