#pragma once
// UTF-8 text cut into pieces that a wide-character console can show: the complete characters
// of what has been written so far, and the bytes of a character not yet complete, kept for
// the next piece (a stream may hand over "Gr\xC3" and then "\xBC\xC3\x9Fe").

#include <string>

namespace kelmora::platform {

class Utf8Pieces {
  public:
    // Appends `bytes` and returns the text of every complete character so far; invalid bytes
    // come back as they are (the console shows a replacement for them).
    std::string take(const std::string& bytes);
    // What is left (an incomplete character at the very end).
    std::string rest() const { return pending_; }

  private:
    std::string pending_;
};

}  // namespace kelmora::platform
