/*
 * Rewrites care-level wording into care-grade wording: adjustCareLevelWording copies the text,
 * then runs through kChangeValues in order and hands each search text to findIgnoringCase,
 * replacing the match it finds.
 */
#include "billing/text_adjustment.h"

#include <cctype>

namespace kelmora::billing {
namespace {

// A search text and the text that replaces it, both string literals.
struct Pair {
    const char* search;
    const char* replacement;
};

// Order matters, because each search runs on text already changed. "Pflegestufe 3H" comes before
// "Pflegestufe 3", or "3" would match the start of "3H" and leave "Pflegegrad 4H". "Pst. 0" comes
// before "St. 0", because "st. 0" inside "Pst. 0" matches without case and would give "PPG 1".
constexpr Pair kChangeValues[25] = {
    {"Pflegestufe 0", "Pflegegrad 1"},
    {"Pflegestufe 1", "Pflegegrad 2"},
    {"Pflegestufe 2", "Pflegegrad 3"},
    {"Pflegestufe 3H", "Pflegegrad 5"},
    {"Pflegestufe 3", "Pflegegrad 4"},
    {"Stufe 0", "Grad 1"},
    {"Stufe 1", "Grad 2"},
    {"Stufe 2", "Grad 3"},
    {"Stufe 3H", "Grad 5"},
    {"Stufe 3", "Grad 4"},
    {"Pst. 0", "PG 1"},
    {"Pst. 1", "PG 2"},
    {"Pst. 2", "PG 3"},
    {"Pst. 3H", "PG 5"},
    {"Pst. 3", "PG 4"},
    {"St. 0", "PG 1"},
    {"St. 1", "PG 2"},
    {"St. 2", "PG 3"},
    {"St. 3H", "PG 5"},
    {"St. 3", "PG 4"},
    {"St.0", "PG1"},
    {"St.1", "PG2"},
    {"St.2", "PG3"},
    {"St.3H", "PG5"},
    {"St.3", "PG4"},
};

// Position of the first occurrence of `needle` in `hay`, ASCII letters compared without case.
std::size_t findIgnoringCase(const std::string& hay, const std::string& needle) {
    if (needle.size() > hay.size()) return std::string::npos;
    // Tries every start position at which the whole needle still fits; an empty needle matches at
    // 0.
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && std::tolower(static_cast<unsigned char>(hay[i + k])) ==
                                        std::tolower(static_cast<unsigned char>(needle[k])))
            ++k;
        if (k == needle.size()) return i;
    }
    return std::string::npos;
}

}  // namespace

std::string adjustCareLevelWording(const std::string& text) {
    std::string s = text;
    for (const Pair& p : kChangeValues) {
        const std::string search = p.search;
        const auto at = findIgnoringCase(s, search);
        // Each entry rewrites at most one occurrence: "Stufe 1 und Stufe 1" becomes "Grad 2 und
        // Stufe 1".
        if (at != std::string::npos) s.replace(at, search.size(), p.replacement);
    }
    return s;
}

}  // namespace kelmora::billing
