/*
 * Folds ASCII letter case byte by byte through tolower, and counts UTF-8 code points by skipping
 * continuation bytes.
 */
#include "core/text_case.h"

#include <cctype>

namespace kelmora {

namespace {
char lowered(char c) {
    // The cast keeps bytes above 0x7F from reaching tolower as negative values.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
}  // namespace

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowered(c);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowered(a[i]) != lowered(b[i])) return false;
    return true;
}

int characterCount(std::string_view utf8) {
    int n = 0;
    // Every byte not of the form 10xxxxxx starts a character, so a two-byte "é" counts as 1.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace kelmora
