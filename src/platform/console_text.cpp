#include "platform/console_text.h"

namespace kelmora::platform {

namespace {

// The length a UTF-8 sequence announces in its first byte; 1 for anything else.
std::size_t sequenceLength(unsigned char first) {
    if (first >= 0xF0 && first <= 0xF4) return 4;
    if (first >= 0xE0) return first <= 0xEF ? 3 : 1;
    if (first >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::string Utf8Pieces::take(const std::string& bytes) {
    pending_ += bytes;
    // Back from the end to the start of the last character: complete, or kept for later.
    std::size_t start = pending_.size();
    for (std::size_t back = 0; back < 4 && start > 0; ++back) {
        const auto c = static_cast<unsigned char>(pending_[start - 1]);
        if ((c & 0xC0) != 0x80) {
            --start;
            break;
        }
        --start;
    }
    std::size_t cut = pending_.size();
    if (start < pending_.size()) {
        const auto first = static_cast<unsigned char>(pending_[start]);
        if (first >= 0xC0 && start + sequenceLength(first) > pending_.size()) cut = start;
    }
    std::string done = pending_.substr(0, cut);
    pending_.erase(0, cut);
    return done;
}

}  // namespace kelmora::platform
