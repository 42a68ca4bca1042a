/*
 * Builds the bands both resident overviews share as fixed layouts of text items and rules, with
 * positions in millimetres across the page width. overviewColumnHeader stacks the title, three
 * label rows and the column captions. The group headers are marked to stay with the band that
 * follows them, and detailText gives detail texts one common line height.
 */
#include "reports/overview_bands.h"

namespace kelmora::reports {
namespace {

constexpr double kColonLeft = 21;
constexpr double kValueLeft = 23;

// Caption, colon and value are three separate text items, so the colons line up at kColonLeft on
// every row however long the caption is.
void labelRow(Band& band, double top, double height, const std::string& caption,
              const std::string& value, const FontSpec& captionFont, const FontSpec& valueFont) {
    band.texts.push_back({0, kColonLeft, top, height, caption, Align::Left, captionFont, false});
    band.texts.push_back(
        {kColonLeft, kValueLeft - kColonLeft, top, height, ":", Align::Left, captionFont, false});
    band.texts.push_back({kValueLeft, 80, top, height, value, Align::Left, valueFont, false});
}

}  // namespace

Band overviewColumnHeader(const std::string& title, const std::string& clientValue,
                          const std::string& keyDate, const std::vector<Caption>& captions) {
    Band band;
    band.kind = BandKind::ColumnHeader;
    // Vertical layout of this 33 mm band: the title from 0 to 8, label rows at 10, 15.5 and 20.5,
    // captions at 27, and the rule at 32.
    band.height = 33;

    FontSpec titleFont;
    titleFont.points = 14;
    titleFont.bold = true;
    titleFont.underline = true;
    titleFont.ink = Ink::Navy;
    band.texts.push_back({0, kPageWidth, 0, 8, title, Align::Centre, titleFont, false});

    FontSpec client;
    client.points = 10;
    client.bold = true;
    FontSpec bold;
    bold.bold = true;
    const FontSpec plain;
    labelRow(band, 10, 5, "Mandant", clientValue, client, client);
    labelRow(band, 15.5, 4.5, "Station", "alle", bold, bold);
    labelRow(band, 20.5, 4.5, "Stichtag", keyDate, plain, plain);

    for (const Caption& c : captions)
        band.texts.push_back({c.left, c.width, 27, 4.5, c.text, c.align, bold, false});
    band.rules.push_back({0, 32, kPageWidth});
    return band;
}

Band stationGroupHeader(const std::string& text) {
    Band band;
    band.kind = BandKind::GroupHeader;
    band.level = 0;
    band.height = 8;
    // Kept with the band that follows it, like the code header below.
    band.keepWithNext = true;
    FontSpec font;
    font.points = 12;
    font.bold = true;
    font.ink = Ink::Navy;
    band.texts.push_back({0, kPageWidth, 1.5, 6, text, Align::Left, font, false});
    return band;
}

Band codeGroupHeader(const std::string& text) {
    Band band;
    band.kind = BandKind::GroupHeader;
    band.level = 1;
    band.height = 6;
    band.keepWithNext = true;
    FontSpec font;
    font.points = 10;
    font.bold = true;
    font.italic = true;
    band.texts.push_back({3, kPageWidth - 3, 0.5, 5, text, Align::Left, font, false});
    return band;
}

Band overviewPageFooter() {
    Band band;
    band.kind = BandKind::PageFooter;
    band.height = 6;
    FontSpec small;
    small.points = 6;
    band.texts.push_back({0, 60, 1.5, 4, "", Align::Left, small, false});
    band.texts.push_back({100, kPageWidth - 100, 1.5, 4, "Seite ", Align::Right, {}, true});
    return band;
}

// Top 0 and height kDetailHeight match the height bands() gives its detail bands, so each text
// fills its line.
TextItem detailText(double left, double width, std::string text, Align align) {
    return {left, width, 0, kDetailHeight, std::move(text), align, {}, false};
}

}  // namespace kelmora::reports
