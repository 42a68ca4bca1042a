#include "support/byte_text.h"

#include <iconv.h>

#include <cstdint>

namespace kelmora::test {

std::string hexBytes(const std::uint8_t* p, std::size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string iconvToUtf8(const std::string& bytes, const std::string& fromCode) {
    iconv_t cd = iconv_open("UTF-8", fromCode.c_str());
    if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)))
        return "#NO-ICONV-FOR-" + fromCode;
    std::string out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return "#ICONV-FAILED";
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace kelmora::test
