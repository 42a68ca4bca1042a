// Breaking reports into pages with a measure of 2 mm per character: repeated headers, page
// numbers, group headers kept with what follows, group footers kept with their last line,
// reports that print nothing, wrapped log lines and the plain text.

#include "reports/report_layout.h"

#include <gtest/gtest.h>

namespace kelmora::reports {
namespace {

// Every character measures 2 mm whatever the font, so page breaks and wraps can be worked out by
// hand: a width of 20 mm holds exactly 10 characters.
constexpr double kCharWidth = 2.0;

// Counts UTF-8 code points, not bytes: continuation bytes (10xxxxxx) are skipped, so "ä" (two
// bytes) counts as one character, 2 mm wide, as the umlaut wrap cases need.
double charCount(const std::string& s) {
    double n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The font argument is ignored; for example "Zeile 12" is 8 characters and measures 16 mm.
const TextMeasure kMeasure = [](const std::string& text, const FontSpec&) {
    return charCount(text) * kCharWidth;
};

// One band with a single left-aligned text item as wide as the page and as high as the band; group
// headers pass keepWithNext so that the layout never leaves them alone at the foot of a page.
Band textBand(BandKind kind, double height, const std::string& text, bool keepWithNext = false) {
    Band band;
    band.kind = kind;
    band.height = height;
    band.keepWithNext = keepWithNext;
    band.texts.push_back({0, kPageWidth, 0, height, text, Align::Left, {}, false});
    return band;
}

// A 30 mm column header and a 7 mm page footer whose text gets the page number appended ("Seite
// 1"), so every page has kPageHeight − 37 mm of body, which the tests divide by the line height to
// get lines per page.
Report pagedReport() {
    Report report;
    report.columnHeader = textBand(BandKind::ColumnHeader, 30, "Kopf");
    Band footer = textBand(BandKind::PageFooter, 7, "Seite ");
    footer.texts.front().pageNumber = true;
    report.pageFooter = footer;
    return report;
}

double bottomOf(const PlacedBand& placed) {
    return placed.top + placed.band.height;
}

// 99 lines of 5 mm at 48 per page give two full pages and 3 lines on a third, and each page must
// repeat the header at the top and the numbered footer at the very bottom.
TEST(ReportLayout, RepeatsTheColumnHeaderAndNumbersThePages) {
    Report report = pagedReport();
    const double detail = 5;
    const int perPage = static_cast<int>((kPageHeight - 30 - 7) / detail);  // 48
    const int details = 2 * perPage + 3;
    for (int i = 0; i < details; ++i)
        report.body.push_back(textBand(BandKind::Detail, detail, "Zeile " + std::to_string(i)));

    const auto pages = layoutReport(report, kMeasure);
    ASSERT_EQ(pages.size(), 3u);
    // Runs across all pages, so the detail lines must continue in order from page to page; checked
    // against details at the end, no line may be lost or printed twice.
    int next = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& bands = pages[p].bands;
        ASSERT_GE(bands.size(), 2u);
        EXPECT_EQ(bands.front().band.kind, BandKind::ColumnHeader);
        EXPECT_DOUBLE_EQ(bands.front().top, 0);
        EXPECT_EQ(bands.back().band.kind, BandKind::PageFooter);
        EXPECT_DOUBLE_EQ(bottomOf(bands.back()), kPageHeight);
        EXPECT_EQ(printedLines(bands.back().band),
                  std::vector<std::string>{"Seite " + std::to_string(p + 1)});
        // Bands between the header and the footer are the details; each must start at or below the
        // previous band's bottom and end above the footer, and 1e-9 absorbs floating-point
        // rounding.
        for (std::size_t b = 1; b + 1 < bands.size(); ++b) {
            EXPECT_EQ(printedLines(bands[b].band).front(), "Zeile " + std::to_string(next++));
            EXPECT_GE(bands[b].top, bottomOf(bands[b - 1]) - 1e-9);
            EXPECT_LE(bottomOf(bands[b]), bands.back().top + 1e-9);
        }
        // Only pages before the last are full; the last one holds the 3 lines left over.
        if (p + 1 < pages.size()) {
            EXPECT_EQ(static_cast<int>(bands.size()) - 2, perPage);
        }
    }
    EXPECT_EQ(next, details);
}

TEST(ReportLayout, GroupHeadersGoToTheNextPageWithTheirFirstLine) {
    Report report = pagedReport();
    const double detail = 5;
    const int perPage = static_cast<int>((kPageHeight - 30 - 7) / detail);
    // 46 lines leave room for 2 more, but the two keep-with-next headers and "Erste" need 3, so
    // all three move together: page 2 is column header, both headers, "Erste" and footer, 5 bands.
    for (int i = 0; i < perPage - 2; ++i)
        report.body.push_back(textBand(BandKind::Detail, detail, "Zeile"));
    // Two headers and a line need 3 lines' room; 2 are left.
    report.body.push_back(textBand(BandKind::GroupHeader, detail, "Station A", true));
    report.body.push_back(textBand(BandKind::GroupHeader, detail, "Pflegestufe 1", true));
    report.body.push_back(textBand(BandKind::Detail, detail, "Erste"));

    const auto pages = layoutReport(report, kMeasure);
    ASSERT_EQ(pages.size(), 2u);
    const auto& second = pages[1].bands;
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(printedLines(second[1].band).front(), "Station A");
    EXPECT_EQ(printedLines(second[2].band).front(), "Pflegestufe 1");
    EXPECT_EQ(printedLines(second[3].band).front(), "Erste");
}

// The body lines of each page (column header and page footer left out).
std::vector<std::vector<std::string>> bodyLinesByPage(const std::vector<LaidOutPage>& pages) {
    // One entry per body band: its first printed line, or "" for a band that prints nothing, so
    // the starts and ends of pages can be compared as plain strings.
    std::vector<std::vector<std::string>> out;
    for (const LaidOutPage& page : pages) {
        out.emplace_back();
        for (const PlacedBand& placed : page.bands)
            if (placed.band.kind != BandKind::ColumnHeader &&
                placed.band.kind != BandKind::PageFooter) {
                const auto printed = printedLines(placed.band);
                out.back().push_back(printed.empty() ? std::string() : printed.front());
            }
    }
    return out;
}

// 600 residents in two stations and two levels each: every page that goes on inside a group
// starts with its headers again, marked "(Fortsetzung)", and no header ends a page.
TEST(ReportLayout, ContinuationPagesRepeatTheirGroupHeaders) {
    Report report = pagedReport();
    for (const char* station : {"Station ROSE", "Station ahorn"}) {
        // Stations are outer groups (level 0, 6 mm), care levels inner ones (level 1, 5 mm); with
        // 600 lines of 4 mm and about 60 per page the report runs over more than 5 pages.
        Band outer = textBand(BandKind::GroupHeader, 6, station, true);
        report.body.push_back(outer);
        for (const char* level : {"Pflegestufe PS1", "Pflegestufe PS2"}) {
            Band inner = textBand(BandKind::GroupHeader, 5, level, true);
            inner.level = 1;
            report.body.push_back(inner);
            for (int r = 0; r < 150; ++r)
                report.body.push_back(
                    textBand(BandKind::Detail, 4, "Betreuter " + std::to_string(r)));
        }
        Band footer = textBand(BandKind::GroupFooter, 20, "Summe");
        // keepWithPrevious keeps the 20 mm sum footer on the page of the group's last line.
        footer.keepWithPrevious = true;
        report.body.push_back(footer);
    }
    const auto pages = layoutReport(report, kMeasure);
    ASSERT_GT(pages.size(), 5u);
    const auto lines = bodyLinesByPage(pages);
    // The station and level headers last opened, read from earlier pages; they are updated only
    // after a page is checked, so each check sees the groups in force before that page.
    std::string station, level;
    for (std::size_t p = 0; p < lines.size(); ++p) {
        const auto& page = lines[p];
        ASSERT_FALSE(page.empty());
        // rfind(prefix, 0) == 0 is a starts-with test: a page after the first must not open with a
        // resident line, since its headers should come first.
        if (p > 0 && page[0].rfind("Betreuter", 0) == 0)
            ADD_FAILURE() << "page " << p + 1 << " starts without its headers: " << page[0];
        // A page that repeats only the continued station header and then goes straight on with
        // residents has dropped the level header.
        if (p > 0 && page[0] == station + " (Fortsetzung)" && page.size() > 1 &&
            page[1].rfind("Betreuter", 0) == 0)
            ADD_FAILURE() << "page " << p + 1 << " lacks the level's header";
        // What the page's last body band is: never a header.
        const auto& bands = pages[p].bands;
        // Walks up from the bottom, skips the page footer and checks only the last body band,
        // which must not be a group header.
        for (auto it = bands.rbegin(); it != bands.rend(); ++it) {
            if (it->band.kind == BandKind::PageFooter) continue;
            EXPECT_NE(it->band.kind, BandKind::GroupHeader) << "page " << p + 1;
            break;
        }
        for (const auto& line : page) {
            if (line.rfind("Station", 0) == 0 && line.find("Fortsetzung") == std::string::npos)
                station = line;
            if (line.rfind("Pflegestufe", 0) == 0 && line.find("Fortsetzung") == std::string::npos)
                level = line;
        }
    }
    // Somewhere in the middle a page continues both groups.
    bool both = false;
    // Some page must start with two continued headers, i.e. it broke inside a level inside a
    // station.
    for (const auto& page : lines)
        both = both || (page.size() > 1 && page[0].find("(Fortsetzung)") != std::string::npos &&
                        page[1].find("(Fortsetzung)") != std::string::npos);
    EXPECT_TRUE(both);
}

TEST(ReportLayout, ListsRepeatTheirHeadingsAndIndentWrappedLines) {
    Report report = pagedReport();
    Band list;
    list.kind = BandKind::Detail;
    FlowText flow;
    flow.headings = true;
    // With headings set, lines ending in ':' are headings; the 300 entries fill several pages, and
    // each following page must begin with this heading, " (Fortsetzung)" put before its colon.
    flow.lines.push_back("Zu prüfende Daten (300 Betreute):");
    for (int r = 0; r < 300; ++r) flow.lines.push_back("  (" + std::to_string(r) + ") Name: ok");
    // At 2 mm per character this line is 270 mm wide, and the test expects it to wrap onto a
    // second band.
    flow.lines.push_back("  (999) Lang: " + std::string(60, 'x') + " " + std::string(60, 'y'));
    flow.lines.push_back("");
    flow.lines.push_back("Nicht in der Übersicht (1 Betreute):");
    flow.lines.push_back("  (1) Letzter: nicht aktiv");
    list.flow = flow;
    report.body.push_back(list);
    const auto pages = layoutReport(report, kMeasure);
    ASSERT_GT(pages.size(), 2u);
    const auto lines = bodyLinesByPage(pages);
    for (std::size_t p = 1; p < lines.size(); ++p) {
        // The page that starts with the second section's own heading begins afresh and repeats
        // nothing.
        if (lines[p][0].rfind("Nicht in der Übersicht", 0) == 0) continue;
        EXPECT_EQ(lines[p][0], "Zu prüfende Daten (300 Betreute) (Fortsetzung):") << p + 1;
    }
    // The long line wraps, and its second piece stands further right than its first.
    double firstLeft = -1, secondLeft = -1;
    // Finds the band whose text begins "  (999)" and takes the next band as its wrapped remainder;
    // if none is found firstLeft stays −1 and the assertion below fails.
    for (const auto& page : pages)
        for (std::size_t b = 0; b < page.bands.size(); ++b)
            if (page.bands[b].band.texts.size() == 1 &&
                page.bands[b].band.texts[0].text.rfind("  (999)", 0) == 0 &&
                b + 1 < page.bands.size()) {
                firstLeft = page.bands[b].band.texts[0].left;
                secondLeft = page.bands[b + 1].band.texts[0].left;
            }
    ASSERT_GE(firstLeft, 0);
    EXPECT_GT(secondLeft, firstLeft);
}

// A preview of 600 residents: section, station and resident headings nest three deep. A page
// that goes on inside a resident names all three again, and no heading ends a page.
TEST(ReportLayout, ListsRepeatThreeLevelsOfHeadings) {
    Report report = pagedReport();
    Band list;
    list.kind = BandKind::Detail;
    FlowText flow;
    flow.headings = true;
    // Indentation gives depth: the section at 0 blanks, stations at 2, residents at 4, so blanks /
    // 2 is the index into open below.
    flow.lines.push_back("Je Betreuten (600):");
    for (int r = 0; r < 600; ++r) {
        if (r % 100 == 0) flow.lines.push_back("  Station S" + std::to_string(r / 100) + ":");
        flow.lines.push_back("    Name " + std::to_string(r) + " (Nr. " + std::to_string(r) + "):");
        // Parsed as 1 + ((r * 7) % 5): for r = 0..4 this is 1, 3, 5, 2, 4 entries, so residents
        // differ in length and pages break at varying places.
        for (int k = 0; k < 1 + r * 7 % 5; ++k)
            flow.lines.push_back("      Leistungsart \"ANW\" endet am 31.12.2016");
    }
    list.flow = flow;
    report.body.push_back(list);
    const auto lines = bodyLinesByPage(layoutReport(report, kMeasure));
    ASSERT_GT(lines.size(), 20u);
    auto isHeading = [](const std::string& l) { return !l.empty() && l.back() == ':'; };
    // For example "  Station S1:" becomes "  Station S1 (Fortsetzung):".
    auto continued = [](std::string heading) {
        heading.pop_back();
        return heading + " (Fortsetzung):";
    };
    // open[d] is the latest heading of depth d seen so far.
    std::vector<std::string> open(3);  // the headings in force
    int pagesInsideAResident = 0;
    for (std::size_t p = 0; p < lines.size(); ++p) {
        ASSERT_FALSE(lines[p].empty());
        // No page may end with a heading, since a heading must stay with what it opens.
        EXPECT_FALSE(isHeading(lines[p].back())) << "Seite " << p + 1 << ": " << lines[p].back();
        std::size_t first = 0;
        if (p > 0) {
            // The headings that the page's first own line does not replace come again.
            while (first < lines[p].size() &&
                   lines[p][first].find("(Fortsetzung)") != std::string::npos)
                ++first;
            ASSERT_LT(first, lines[p].size());
            const std::string& own = lines[p][first];
            // If the page's first own line is a heading of depth d, only the d headings above it
            // repeat (a new station gets only the section again); an entry line gets all three,
            // and such pages are counted below.
            const std::size_t depth = isHeading(own) ? own.find_first_not_of(' ') / 2 : open.size();
            ASSERT_EQ(first, depth) << "Seite " << p + 1;
            for (std::size_t l = 0; l < depth; ++l)
                EXPECT_EQ(lines[p][l], continued(open[l])) << "Seite " << p + 1;
            pagesInsideAResident += depth == open.size();
        }
        // Only the page's own lines update open; the repeated headings were skipped above.
        for (std::size_t i = first; i < lines[p].size(); ++i)
            if (isHeading(lines[p][i])) open[lines[p][i].find_first_not_of(' ') / 2] = lines[p][i];
    }
    EXPECT_GT(pagesInsideAResident, 0);
}

TEST(ReportLayout, AGroupFooterThatDoesNotFitTakesTheGroupsLastLineAlong) {
    // 240 mm of body per page: 48 lines of 5 mm; the footer needs 4 lines' room.
    const double detail = 5, footerHeight = 20;
    struct Case {
        const char* name;
        int lines;              // details before the footer
        bool headerBeforeLast;  // the last line opens a group of its own
        std::size_t firstPage;  // body bands left on the first page
        std::vector<std::string> secondPage;
    };
    const Case cases[] = {
        {"footer fits", 44, false, 45, {}},
        {"footer does not fit", 46, false, 45, {"Zeile 45", "Summe"}},
        {"lines fill the page", 48, false, 47, {"Zeile 47", "Summe"}},
        {"header of the last line goes along", 45, true, 44, {"Pflegegrad 3", "Zeile 44", "Summe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report report = pagedReport();
        for (int i = 0; i < c.lines; ++i) {
            if (c.headerBeforeLast && i + 1 == c.lines)
                report.body.push_back(
                    textBand(BandKind::GroupHeader, detail, "Pflegegrad 3", true));
            report.body.push_back(textBand(BandKind::Detail, detail, "Zeile " + std::to_string(i)));
        }
        Band footer = textBand(BandKind::GroupFooter, footerHeight, "Summe");
        footer.keepWithPrevious = true;
        report.body.push_back(footer);
        // The next group starts after the footer, wherever that is.
        report.body.push_back(textBand(BandKind::GroupHeader, detail, "Station B", true));
        report.body.push_back(textBand(BandKind::Detail, detail, "Weiter"));

        const auto pages = bodyLinesByPage(layoutReport(report, kMeasure));
        ASSERT_GE(pages.size(), 1u);
        EXPECT_EQ(pages[0].size(), c.firstPage);
        std::vector<std::string> rest;
        for (std::size_t p = 1; p < pages.size(); ++p)
            rest.insert(rest.end(), pages[p].begin(), pages[p].end());
        std::vector<std::string> expected = c.secondPage;
        expected.insert(expected.end(), {"Station B", "Weiter"});
        EXPECT_EQ(rest, expected);
    }
}

// Without printWhenEmpty an empty body gives no pages and no text; with it, one page holding only
// the column header and the numbered footer.
TEST(ReportLayout, EmptyBodyPrintsNothingUnlessTheReportPrintsWhenEmpty) {
    Report report = pagedReport();
    EXPECT_TRUE(layoutReport(report, kMeasure).empty());
    EXPECT_EQ(pagesAsText(layoutReport(report, kMeasure)), "");
    report.printWhenEmpty = true;
    const auto pages = layoutReport(report, kMeasure);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pagesAsText(pages), "Kopf\nSeite 1\n");
}

TEST(ReportLayout, WrapsLinesWiderThanTheWidth) {
    struct Case {
        std::string line;
        double width;
        std::vector<std::string> pieces;
    };
    // Width 20 mm holds 10 characters: "eins zwei" (9) fits, adding " drei" does not; blanks
    // inside a piece stay, those at a break go; a word longer than the width is cut every 10
    // characters; leading blanks stay on the first piece; 12 umlauts at 5 per 10 mm split 5, 5, 2.
    const Case cases[] = {
        {"kurz", 20, {"kurz"}},
        {"", 20, {""}},
        {"eins zwei drei", 20, {"eins zwei", "drei"}},  // 10 characters fit
        {"eins  zwei    drei vier", 20, {"eins  zwei", "drei vier"}},
        {"Übergröße außen", 20, {"Übergröße", "außen"}},
        {"abcdefghijklmnopqrstuvw xy", 20, {"abcdefghij", "klmnopqrst", "uvw xy"}},
        {"   eingerückt weiter", 30, {"   eingerückt", "weiter"}},
        {"äöüäöüäöüäöü", 10, {"äöüäö", "üäöüä", "öü"}},
    };
    for (const Case& c : cases) {
        const auto pieces = wrapLine(c.line, c.width, {}, kMeasure);
        EXPECT_EQ(pieces, c.pieces) << c.line;
        // Every piece, cut words included, must fit the width.
        for (const auto& piece : pieces) EXPECT_LE(kMeasure(piece, {}), c.width) << piece;
    }
}

TEST(ReportLayout, GrowingTextContinuesOverPagesLineByLine) {
    Report report;
    report.pageHeader = textBand(BandKind::PageHeader, 12, "Ereignisprotokoll");
    Band footer = textBand(BandKind::PageFooter, 6, "Seite ");
    footer.texts.front().pageNumber = true;
    report.pageFooter = footer;
    Band detail;
    FlowText flow;
    flow.left = 1.6;
    const double width = kPageWidth - flow.left;
    // Exactly as many 'x' as fill the width, so adding " Fortsetzung" forces a break right after
    // them.
    const std::string longLine =
        std::string(static_cast<std::size_t>(width / kCharWidth), 'x') + " Fortsetzung";
    const double lineHeight = flowLineHeight(flow.font);
    // perPage flow lines fill page 1 exactly between the 12 mm header and the 6 mm footer, so the
    // long line is the first on page 2, wrapped into two lines, followed by the empty line.
    const int perPage = static_cast<int>((kPageHeight - 12 - 6) / lineHeight);
    for (int i = 0; i < perPage; ++i)
        flow.lines.push_back(i == 3 ? " " : "Zeile " + std::to_string(i));
    flow.lines.push_back(longLine);
    flow.lines.push_back("");
    detail.flow = flow;
    report.body.push_back(detail);

    const auto pages = layoutReport(report, kMeasure);
    ASSERT_EQ(pages.size(), 2u);
    const std::string text = pagesAsText(pages);
    std::string expected = "Ereignisprotokoll\n";
    for (int i = 0; i < perPage; ++i)
        expected += (i == 3 ? " " : "Zeile " + std::to_string(i)) + "\n";
    // Pages are separated by a form feed, and each repeats the page header.
    expected += "Seite 1\n\fEreignisprotokoll\n";
    expected += longLine.substr(0, longLine.find(' ')) + "\nFortsetzung\n\nSeite 2\n";
    EXPECT_EQ(text, expected);
    for (const auto& page : pages)
        for (const auto& placed : page.bands)
            if (placed.flowLine) {
                EXPECT_DOUBLE_EQ(placed.band.texts.front().left, 1.6);
                EXPECT_LE(kMeasure(placed.band.texts.front().text, {}), width);
            }
}

TEST(ReportModel, PrintedLinesJoinItemsOfOneHeightLeftToRight) {
    Band band;
    band.height = 10;
    // Items sharing a line are joined with single blanks from left to right; the empty item adds
    // nothing, and the check boxes are expected as "[x]" and "[ ]" at their positions within the
    // lines of the same height.
    band.texts.push_back({50, 20, 0, 4, "rechts", Align::Right, {}, false});
    band.texts.push_back({0, 20, 0, 4, "links", Align::Left, {}, false});
    band.texts.push_back({20, 20, 0, 4, "", Align::Left, {}, false});
    band.texts.push_back({0, 20, 5, 4, "unten", Align::Left, {}, false});
    band.checkBoxes.push_back({30, 0.5, 3, true});
    band.checkBoxes.push_back({30, 5.5, 3, false});
    EXPECT_EQ(printedLines(band), (std::vector<std::string>{"links [x] rechts", "unten [ ]"}));

    CountBox box;
    box.left = 100;
    box.title = "gesamt:";
    box.captionHeading = "Pflegegrad";
    box.valueHeading = "Anzahl";
    // The third field marks the total row; the box prints as title, heading row and rows, and once
    // flattened becomes a 62 mm frame with two rules and text items, its right-aligned values
    // starting at 145 mm.
    box.rows = {{"eins", "1", false}, {"Summe", "1", true}};
    Band withBox;
    withBox.boxes.push_back(box);
    EXPECT_EQ(printedLines(withBox),
              (std::vector<std::string>{"gesamt:", "Pflegegrad Anzahl", "eins 1", "Summe 1"}));
    const Band flat = flattened(withBox);
    EXPECT_TRUE(flat.boxes.empty());
    ASSERT_EQ(flat.frames.size(), 1u);
    EXPECT_DOUBLE_EQ(flat.frames[0].left, 100);
    EXPECT_DOUBLE_EQ(flat.frames[0].width, 62);
    EXPECT_NEAR(flat.frames[0].top + flat.frames[0].height, box.top + box.height(), 1e-9);
    EXPECT_EQ(flat.rules.size(), 2u);  // under the heading row, above the total
    for (const TextItem& t : flat.texts)
        if (t.align == Align::Right && t.text == "1") {
            EXPECT_DOUBLE_EQ(t.left, 100 + 62 - 17);
        }
}

}  // namespace
}  // namespace kelmora::reports
