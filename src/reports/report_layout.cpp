#include "reports/report_layout.h"

namespace kelmora::reports {
namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kLineSpacing = 1.15;  // Arial's line spacing, in em

// The length in bytes of the UTF-8 sequence that starts at s[i].
std::size_t sequenceLength(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 1;
    return std::min(n, s.size() - i);
}

// The longest prefix of `word` (whole characters, at least one) no wider than width.
std::size_t fittingPrefix(const std::string& word, double width, const FontSpec& font,
                          const TextMeasure& measure) {
    std::size_t end = sequenceLength(word, 0);
    while (end < word.size()) {
        const std::size_t next = end + sequenceLength(word, end);
        if (measure(word.substr(0, next), font) > width) break;
        end = next;
    }
    return end;
}

Band withPageNumber(Band band, int page) {
    for (TextItem& t : band.texts) {
        if (!t.pageNumber) continue;
        t.text += std::to_string(page);
        t.pageNumber = false;
    }
    return band;
}

}  // namespace

double flowLineHeight(const FontSpec& font) {
    return font.points * kMmPerPoint * kLineSpacing;
}

std::vector<std::string> wrapLine(const std::string& line, double width, const FontSpec& font,
                                  const TextMeasure& measure) {
    std::vector<std::string> pieces;
    std::string rest = line;
    while (measure(rest, font) > width) {
        // The last blank (after some text) up to which the line still fits.
        std::size_t breakAt = std::string::npos;
        std::size_t textStart = rest.find_first_not_of(' ');
        for (std::size_t pos = rest.find(' ', textStart); pos != std::string::npos;
             pos = rest.find(' ', pos + 1)) {
            if (measure(rest.substr(0, pos), font) > width) break;
            breakAt = pos;
        }
        std::string piece;
        if (breakAt != std::string::npos && textStart != std::string::npos && breakAt > textStart) {
            piece = rest.substr(0, breakAt);
            const std::size_t next = rest.find_first_not_of(' ', breakAt);
            rest = next == std::string::npos ? std::string() : rest.substr(next);
        } else {
            const std::size_t cut = fittingPrefix(rest, width, font, measure);
            piece = rest.substr(0, cut);
            rest = rest.substr(cut);
        }
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
        pieces.push_back(std::move(piece));
        if (rest.empty()) return pieces;
    }
    pieces.push_back(rest);
    return pieces;
}

std::vector<LaidOutPage> layoutReport(const Report& report, const TextMeasure& measure) {
    // The body as it prints: boxes flattened, growing texts cut into lines.
    std::vector<PlacedBand> body;
    for (const Band& band : report.body) {
        if (!band.flow) {
            body.push_back({flattened(band), 0, false});
            continue;
        }
        const FlowText& flow = *band.flow;
        const double lineHeight = flowLineHeight(flow.font);
        for (const std::string& line : flow.lines) {
            for (std::string& piece : wrapLine(line, kPageWidth - flow.left, flow.font, measure)) {
                Band printed;
                printed.kind = band.kind;
                printed.height = lineHeight;
                printed.texts.push_back({flow.left, kPageWidth - flow.left, 0, lineHeight,
                                         std::move(piece), Align::Left, flow.font, false});
                body.push_back({std::move(printed), 0, true});
            }
        }
    }
    std::vector<LaidOutPage> pages;
    if (body.empty() && !report.printWhenEmpty) return pages;

    const double bottom = kPageHeight - (report.pageFooter ? report.pageFooter->height : 0);
    double y = 0, bodyTop = 0;
    auto startPage = [&] {
        pages.emplace_back();
        y = 0;
        for (const auto* band : {&report.pageHeader, &report.columnHeader}) {
            if (!*band) continue;
            pages.back().bands.push_back(
                {withPageNumber(flattened(**band), static_cast<int>(pages.size())), y});
            y += (*band)->height;
        }
        bodyTop = y;
    };
    startPage();
    for (std::size_t i = 0; i < body.size(); ++i) {
        // The band and those that must print on its page: the bands a header keeps with,
        // and a footer that keeps with the band before it.
        double needed = body[i].band.height;
        for (std::size_t j = i; j + 1 < body.size() &&
                                (body[j].band.keepWithNext || body[j + 1].band.keepWithPrevious);
             ++j)
            needed += body[j + 1].band.height;
        if (y + needed > bottom && y > bodyTop) startPage();
        PlacedBand placed = body[i];
        placed.top = y;
        placed.band = withPageNumber(std::move(placed.band), static_cast<int>(pages.size()));
        pages.back().bands.push_back(std::move(placed));
        y += body[i].band.height;
    }
    if (report.pageFooter) {
        for (std::size_t p = 0; p < pages.size(); ++p)
            pages[p].bands.push_back(
                {withPageNumber(flattened(*report.pageFooter), static_cast<int>(p + 1)), bottom});
    }
    return pages;
}

std::string pagesAsText(const std::vector<LaidOutPage>& pages) {
    std::string out;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) out += '\f';
        for (const PlacedBand& placed : pages[p].bands) {
            if (placed.flowLine) {
                out += placed.band.texts.front().text + '\n';
                continue;
            }
            for (const std::string& line : printedLines(placed.band)) out += line + '\n';
        }
    }
    return out;
}

}  // namespace kelmora::reports
