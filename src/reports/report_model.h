#pragma once
// A printable report as data: bands of the kinds page header, column header, group header,
// detail, group footer, summary and page footer, each holding texts, check boxes, lines,
// frames and boxes of counts at positions in millimetres. The builders fill it and are
// tested on it; the layout (report_layout.h) breaks it into pages and the painter
// (report_painter.h) draws those pages. Horizontal positions count from the left margin,
// vertical ones from the top of the band; texts are UTF-8.

#include <optional>
#include <string>
#include <vector>

namespace kelmora::reports {

// The printable area of an A4 portrait page with margins of 10 mm.
inline constexpr double kPageWidth = 190.0;
inline constexpr double kPageHeight = 277.0;

enum class Align { Left, Centre, Right };
enum class Ink { Black, Navy };

// Every report prints in one family, Arial (Liberation Sans where Arial is missing).
struct FontSpec {
    double points = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Ink ink = Ink::Black;
};

struct TextItem {
    double left = 0, width = 0;  // mm from the left margin
    double top = 0, height = 4;  // mm from the top of the band
    std::string text;
    Align align = Align::Left;
    FontSpec font;
    // The page number is put after `text` when the page is laid out (page footers).
    bool pageNumber = false;
};

struct CheckBoxItem {
    double left = 0, top = 0;
    double size = 3;
    bool ticked = false;
};

// A horizontal line.
struct RuleItem {
    double left = 0, top = 0, width = 0;
};

struct FrameItem {
    double left = 0, top = 0, width = 0, height = 0;
};

struct CountRow {
    std::string caption;
    std::string value;   // as printed: "12", "4)"
    bool total = false;  // a line separates it from the rows above
};

// A framed box of counts: a title above the frame, a bold heading row (caption at the left,
// the column heading at the right), the rows with their values right-aligned in a column of
// `valueWidth` at the box's right edge.
struct CountBox {
    double left = 0, top = 0;
    double width = 62, valueWidth = 17;
    std::string title;
    std::string captionHeading, valueHeading;
    std::vector<CountRow> rows;

    double height() const;  // title included
};

// A text that grows downwards: one printed line per entry, wrapped where it is wider than
// the page, continued over as many pages as it needs.
struct FlowText {
    double left = 0;
    FontSpec font;
    std::vector<std::string> lines;
    // Lists (the Prüfliste, the preview): a line that ends in ':' is a heading, at the outer
    // level or, indented by blanks, at the inner one. A heading never stands alone at the
    // foot of a page, and a page that continues its group repeats it, marked
    // "(Fortsetzung)"; wrapped lines are indented under their first line.
    bool headings = false;
};

enum class BandKind {
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    Summary,
    PageFooter
};

struct Band {
    BandKind kind = BandKind::Detail;
    int level = 0;  // group headers and footers: 0 for the outer group, 1 for the inner
    double height = 0;
    // Printed on the same page as the band after it (group headers).
    bool keepWithNext = false;
    // Printed on the same page as the band before it (group footers): a footer that does not
    // fit takes its group's last line along to the next page rather than stand there alone.
    bool keepWithPrevious = false;
    std::vector<TextItem> texts;
    std::vector<CheckBoxItem> checkBoxes;
    std::vector<RuleItem> rules;
    std::vector<FrameItem> frames;
    std::vector<CountBox> boxes;
    std::optional<FlowText> flow;
};

struct Report {
    std::string title;  // of the preview window and the print job
    std::optional<Band> pageHeader, columnHeader, pageFooter;
    std::vector<Band> body;  // group headers, details, group footers and summary in print order
    // A report whose body is empty prints nothing unless this is set.
    bool printWhenEmpty = false;
};

// The band with its boxes turned into texts, frames and lines, as they print.
Band flattened(const Band& band);

// The printed lines of a band (boxes included, flowing text excluded): texts and check boxes
// standing at the same height form one line, left to right, joined by one blank; a check box
// reads "[x]" or "[ ]"; empty texts print nothing. `page` fills in page numbers (0: none).
std::vector<std::string> printedLines(const Band& band, int page = 0);

}  // namespace kelmora::reports
