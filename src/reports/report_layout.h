#pragma once
// Breaks a report into pages: page header and column header at the top of every page, the
// page footer at the bottom with the page number filled in, the body in between. A band that
// does not fit on the rest of a page starts a new one; a group header goes to the next page
// together with the bands it keeps with, and a group footer together with the line before
// it (and the headers that line keeps). A growing text is wrapped where a line is wider
// than the page and continued line by line. The PDF, the preview and the plain text are all
// made from these pages, so they break at the same places.

#include <functional>
#include <string>
#include <vector>

#include "reports/report_model.h"

namespace kelmora::reports {

// The width of a text printed in a font, in mm.
using TextMeasure = std::function<double(const std::string& text, const FontSpec& font)>;

struct PlacedBand {
    Band band;              // flattened, page numbers filled in
    double top = 0;         // mm from the top margin
    bool flowLine = false;  // one line of a growing text: prints even when blank
};

struct LaidOutPage {
    std::vector<PlacedBand> bands;  // top to bottom
};

// The height of one printed line of a growing text in the font.
double flowLineHeight(const FontSpec& font);

// Splits a line into pieces no wider than `width`: at blanks where it can (the blank at a
// break is dropped), inside a word only where the word alone is wider.
std::vector<std::string> wrapLine(const std::string& line, double width, const FontSpec& font,
                                  const TextMeasure& measure);

// The pages of the report; none when its body is empty and it does not print when empty.
std::vector<LaidOutPage> layoutReport(const Report& report, const TextMeasure& measure);

// The printed lines of the pages as UTF-8, one per line; pages separated by a form feed.
std::string pagesAsText(const std::vector<LaidOutPage>& pages);

}  // namespace kelmora::reports
