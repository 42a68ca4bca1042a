#include "reports/report_layout.h"

#include <algorithm>
#include <optional>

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

// Group levels a page repeats when it continues them (a list's section, station, resident).
constexpr std::size_t kGroupLevels = 3;

// The heading level of a list line: 0 for "Zu prüfende Daten (4 Betreute):", 1 for a line
// indented by two, "  Station EICHE:", 2 for one indented further, "    Krämer, Siegfried
// (Nr. 1001):"; -1 for any other line.
int headingLevel(const std::string& line) {
    const std::size_t end = line.find_last_not_of(' ');
    if (end == std::string::npos || line[end] != ':') return -1;
    const std::size_t indent = line.find_first_not_of(' ');
    return static_cast<int>(std::min(indent / 2, kGroupLevels - 1));
}

// A group header again at the top of a page that continues its group.
Band continued(Band header) {
    for (TextItem& t : header.texts)
        if (!t.text.empty()) {
            std::string& text = t.text;
            const bool colon = !text.empty() && text.back() == ':';
            if (colon) text.pop_back();
            text += " (Fortsetzung)";
            if (colon) text += ':';
            break;
        }
    return header;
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
        constexpr double kHangingIndent = 4;  // mm: wrapped lines stand under their first line
        for (const std::string& line : flow.lines) {
            const int level = flow.headings ? headingLevel(line) : -1;
            const double indent =
                flow.headings ? static_cast<double>(line.find_first_not_of(' ') == std::string::npos
                                                        ? 0
                                                        : line.find_first_not_of(' ')) *
                                        1.2 +
                                    kHangingIndent
                              : 0;
            auto pieces = wrapLine(line, kPageWidth - flow.left, flow.font, measure);
            if (pieces.size() > 1 && indent > 0) {
                // The first piece as it is, the rest wrapped again in the narrower column.
                std::string rest = line.substr(pieces[0].size());
                rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
                pieces.resize(1);
                for (std::string& more :
                     wrapLine(rest, kPageWidth - flow.left - indent, flow.font, measure))
                    pieces.push_back(std::move(more));
            }
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                Band printed;
                printed.kind = k == 0 && level >= 0 ? BandKind::GroupHeader : band.kind;
                printed.level = std::max(level, 0);
                printed.keepWithNext = k == 0 && level >= 0;
                printed.height = lineHeight;
                const double left = flow.left + (k == 0 ? 0 : indent);
                printed.texts.push_back({left, kPageWidth - left, 0, lineHeight,
                                         std::move(pieces[k]), Align::Left, flow.font, false});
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
    // The group headers in force (outer, inner), repeated on a page that continues them.
    std::vector<std::optional<PlacedBand>> open(kGroupLevels);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const Band& next = body[i].band;
        // The band and those that must print on its page: the bands a header keeps with,
        // and a footer that keeps with the band before it.
        double needed = next.height;
        for (std::size_t j = i; j + 1 < body.size() &&
                                (body[j].band.keepWithNext || body[j + 1].band.keepWithPrevious);
             ++j)
            needed += body[j + 1].band.height;
        if (y + needed > bottom && y > bodyTop) {
            startPage();
            // A page that goes on inside a group names it again.
            const bool header = next.kind == BandKind::GroupHeader;
            for (int level = 0; level < static_cast<int>(kGroupLevels); ++level) {
                if (!open[static_cast<std::size_t>(level)] || (header && next.level <= level))
                    continue;
                PlacedBand again = *open[static_cast<std::size_t>(level)];
                again.band = withPageNumber(continued(again.band), static_cast<int>(pages.size()));
                again.top = y;
                pages.back().bands.push_back(again);
                y += again.band.height;
            }
        }
        if (next.kind == BandKind::GroupHeader && next.level >= 0 &&
            next.level < static_cast<int>(kGroupLevels)) {
            open[static_cast<std::size_t>(next.level)] = body[i];
            for (std::size_t l = static_cast<std::size_t>(next.level) + 1; l < open.size(); ++l)
                open[l].reset();
        } else if (next.kind == BandKind::GroupFooter && next.level >= 0) {
            for (std::size_t l = static_cast<std::size_t>(next.level); l < open.size(); ++l)
                open[l].reset();
        } else if (next.kind == BandKind::Summary) {
            for (auto& o : open) o.reset();
        }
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
