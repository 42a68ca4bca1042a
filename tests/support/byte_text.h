#pragma once
// Bytes as text for test expectations and messages, computed independently of the engine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelmora::test {

// "48 0D 53": upper-case hex pairs separated by spaces.
std::string hexBytes(const std::uint8_t* p, std::size_t n);
inline std::string hexBytes(const std::vector<std::uint8_t>& b) {
    return hexBytes(b.data(), b.size());
}

// Text in `fromCode` (an iconv name such as "CP1252") as UTF-8, converted with iconv rather
// than the engine's code-page tables; "#NO-ICONV-FOR-<code>" or "#ICONV-FAILED" when iconv
// cannot, so that a comparison fails visibly.
std::string iconvToUtf8(const std::string& bytes, const std::string& fromCode);

}  // namespace kelmora::test
