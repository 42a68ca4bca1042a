/*
 * Measures UTF-8 text with the built-in font metrics table and hands that measure to the layout.
 * The measure decodes each code point, finds it by binary search in the table's character list,
 * which lower_bound needs sorted ascending, and sums its advance width from the table for the
 * font's bold and italic combination; a code point not found counts one em. layoutPages and
 * reportText only chain layoutReport and pagesAsText with this measure.
 */
#include "reports/report_pages.h"

#include <algorithm>

#include "reports/font_metrics_table.h"

namespace kelmora::reports {

namespace {

constexpr double kMmPerPoint = 25.4 / 72;

// The next code point of UTF-8 text; a byte that starts no valid sequence stands for itself
// (the table does not hold it, so it counts as wide).
char32_t nextCodePoint(const std::string& text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // An invalid lead byte or a sequence cut off by the end of the text moves on by one byte and
    // yields U+FFFD.
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For C3 A9: 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            // A bad continuation byte also advances only one byte, so each following byte is
            // decoded again as a lead of its own.
            ++at;
            return 0xFFFD;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return code;
}

// Only bold and italic choose among the four width lists; underline and ink do not change widths.
const std::vector<std::uint16_t>& widthsFor(const FontMetricsTable& table, const FontSpec& font) {
    if (font.bold) return font.italic ? table.boldItalic : table.bold;
    return font.italic ? table.italic : table.regular;
}

}  // namespace

TextMeasure fontMeasure() {
    return [](const std::string& text, const FontSpec& font) {
        const FontMetricsTable& table = fontMetricsTable();
        const std::vector<std::uint16_t>& widths = widthsFor(table, font);
        double units = 0;
        for (std::size_t at = 0; at < text.size();) {
            const char32_t code = nextCodePoint(text, at);
            const auto found =
                std::lower_bound(table.characters.begin(), table.characters.end(), code);
            units += found != table.characters.end() && *found == code
                         ? widths[static_cast<std::size_t>(found - table.characters.begin())]
                         : table.unitsPerEm;
        }
        // Font units become mm via ems and points: one em at 8 pt is 8 × 25.4 / 72 ≈ 2.82 mm.
        return units / table.unitsPerEm * font.points * kMmPerPoint;
    };
}

std::vector<LaidOutPage> layoutPages(const Report& report) {
    return layoutReport(report, fontMeasure());
}

std::string reportText(const Report& report) {
    return pagesAsText(layoutPages(report));
}

}  // namespace kelmora::reports
