/*
 * Turns boxes of counts into plain texts, rules and frames, and reads a band back as lines of
 * text. flattened copies a band and replaces each CountBox with the items addBox lays out from the
 * box's top down: the title, a bold heading row, a rule under it, one row per CountRow, and a
 * frame around everything below the title. printedLines flattens first, then joins items that
 * stand at about the same height into one line, left to right. CountBox::height adds up the same
 * constants addBox steps through, so the height a builder reserves is what addBox draws.
 */
#include "reports/report_model.h"

#include <algorithm>
#include <cmath>

namespace kelmora::reports {
namespace {

constexpr double kBoxTitleHeight = 5.5;
constexpr double kBoxRowHeight = 4.2;
constexpr double kBoxPadding = 1.5;   // inside the frame, left and right
constexpr double kBoxTopInset = 0.6;  // between frame and first row
constexpr double kSameLine = 1.0;     // items whose middles lie closer stand on one line

// The caption column runs from the left padding up to the value column, and the value column keeps
// padding only at its right. With the defaults and left 0: captionLeft 1.5, valueLeft 45, captions
// 43.5 wide, values right-aligned in 15.5 ending at 60.5, 1.5 inside the frame's right edge.
void addBox(Band& out, const CountBox& box) {
    const FontSpec plain{};
    FontSpec bold{};
    bold.bold = true;
    FontSpec titleFont{};
    titleFont.points = 9;
    titleFont.bold = true;

    const double inner = box.width - 2 * kBoxPadding;
    const double captionLeft = box.left + kBoxPadding;
    const double valueLeft = box.left + box.width - box.valueWidth;
    const double valueWidth = box.valueWidth - kBoxPadding;

    out.texts.push_back(
        {box.left, box.width, box.top, kBoxTitleHeight, box.title, Align::Left, titleFont, false});
    const double frameTop = box.top + kBoxTitleHeight;
    double y = frameTop + kBoxTopInset;
    // Both headings span the whole inner width on the same row, the caption heading left-aligned
    // and the value heading right-aligned.
    out.texts.push_back(
        {captionLeft, inner, y, kBoxRowHeight, box.captionHeading, Align::Left, bold, false});
    out.texts.push_back(
        {captionLeft, inner, y, kBoxRowHeight, box.valueHeading, Align::Right, bold, false});
    y += kBoxRowHeight;
    out.rules.push_back({box.left, y, box.width});
    for (const CountRow& row : box.rows) {
        // A total row gets a second rule at its own top; for a first row that is a total, this
        // lands on the rule under the heading.
        if (row.total) out.rules.push_back({box.left, y, box.width});
        out.texts.push_back({captionLeft, valueLeft - captionLeft, y, kBoxRowHeight, row.caption,
                             Align::Left, plain, false});
        out.texts.push_back(
            {valueLeft, valueWidth, y, kBoxRowHeight, row.value, Align::Right, plain, false});
        y += kBoxRowHeight;
    }
    // The frame starts under the title and ends one inset below the last row, so its height is 2 ×
    // 0.6 plus 4.2 per row, heading row included.
    out.frames.push_back({box.left, frameTop, box.width, y + kBoxTopInset - frameTop});
}

struct LineItem {
    double middle, left;
    std::string text;
};

}  // namespace

// Example with three rows: 5.5 + 1.2 + 4.2 × 4 = 23.5 mm.
double CountBox::height() const {
    return kBoxTitleHeight + kBoxTopInset * 2 +
           kBoxRowHeight * static_cast<double>(rows.size() + 1);
}

Band flattened(const Band& band) {
    Band out = band;
    out.boxes.clear();
    for (const CountBox& box : band.boxes) addBox(out, box);
    return out;
}

std::vector<std::string> printedLines(const Band& band, int page) {
    const Band flat = flattened(band);
    std::vector<LineItem> items;
    for (const TextItem& t : flat.texts) {
        std::string text = t.text;
        // The page number is added before the emptiness check, so a page-number item with empty
        // text still prints its number when page > 0.
        if (t.pageNumber && page > 0) text += std::to_string(page);
        if (text.empty()) continue;
        items.push_back({t.top + t.height / 2, t.left, std::move(text)});
    }
    for (const CheckBoxItem& c : flat.checkBoxes)
        items.push_back({c.top + c.size / 2, c.left, c.ticked ? "[x]" : "[ ]"});
    // A stable sort keeps the insertion order for equal middles, so texts come before check boxes
    // at the same height.
    std::stable_sort(items.begin(), items.end(),
                     [](const LineItem& a, const LineItem& b) { return a.middle < b.middle; });

    std::vector<std::string> lines;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i + 1;
        while (j < items.size() && std::fabs(items[j].middle - items[i].middle) < kSameLine) ++j;
        std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(i),
                         items.begin() + static_cast<std::ptrdiff_t>(j),
                         [](const LineItem& a, const LineItem& b) { return a.left < b.left; });
        std::string line;
        for (std::size_t k = i; k < j; ++k) {
            if (!line.empty()) line += ' ';
            line += items[k].text;
        }
        lines.push_back(std::move(line));
        i = j;
    }
    return lines;
}

}  // namespace kelmora::reports
