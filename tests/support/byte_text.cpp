/*
 * Turns bytes into readable text for test expectations. hexBytes writes each byte as two
 * upper-case hex digits. iconvToUtf8 converts code-page text to UTF-8 with the platform's own
 * converter: MultiByteToWideChar on Windows and iconv elsewhere.
 */
#include "support/byte_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cstdint>

namespace kelmora::test {

std::string hexBytes(const std::uint8_t* p, std::size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        // The high nibble indexes the digit table first, then the low nibble, so each byte gives
        // exactly two characters.
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

#ifdef _WIN32
// Windows has no iconv; its own conversion is as independent of the engine's tables.
std::string iconvToUtf8(const std::string& bytes, const std::string& fromCode) {
    if (fromCode.rfind("CP", 0) != 0) return "#NO-ICONV-FOR-" + fromCode;
    const UINT page = static_cast<UINT>(std::stoul(fromCode.substr(2)));
    // Empty input returns early because a zero-length call returns 0, which would be taken for a
    // failure.
    if (bytes.empty()) return {};
    // The sizing call rejects invalid bytes, so the second call, which drops that flag, only ever
    // runs on input already found valid.
    const int n = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(),
                                        static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return "#ICONV-FAILED";
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    const int m = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(m), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
    return out;
}
#else
std::string iconvToUtf8(const std::string& bytes, const std::string& fromCode) {
    iconv_t cd = iconv_open("UTF-8", fromCode.c_str());
    if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)))
        return "#NO-ICONV-FOR-" + fromCode;
    // A code point takes at most four UTF-8 bytes and consumes at least one input byte, so four
    // output bytes per input byte are enough.
    std::string out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return "#ICONV-FAILED";
    // Trims the buffer down to what iconv actually wrote.
    out.resize(out.size() - outLeft);
    return out;
}
#endif

}  // namespace kelmora::test
