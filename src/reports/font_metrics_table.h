#pragma once
// The advance widths of the reports' font (Liberation Sans, metric compatible with Arial) for
// the characters reports print, generated from the font by scripts/gen-font-metrics.py.

#include <array>
#include <cstdint>
#include <vector>

namespace kelmora::reports {

struct FontMetricsTable {
    std::vector<char32_t> characters;  // ascending
    // Advance widths in font units, per style, in the order of `characters`.
    std::vector<std::uint16_t> regular, bold, italic, boldItalic;
    int unitsPerEm = 0;
};

const FontMetricsTable& fontMetricsTable();

}  // namespace kelmora::reports
