#pragma once
// The bands both resident overviews share: the column header with title, the three label
// rows and the column captions; the station and code group headers; the page footer with
// the page number. Vertical positions and heights are ours; horizontal positions and fonts
// are the form's.

#include <string>
#include <vector>

#include "reports/report_model.h"

namespace kelmora::reports {

inline constexpr double kDetailHeight = 4.2;

struct Caption {
    double left, width;
    std::string text;
    Align align;
};

// Title centred (14 pt, bold, underlined, navy); rows "Mandant", "Station" ("alle"),
// "Stichtag", each with a colon at 21 mm and the value at 23 mm; the bold captions; a line
// under the band.
Band overviewColumnHeader(const std::string& title, const std::string& clientValue,
                          const std::string& keyDate, const std::vector<Caption>& captions);
// "Station " and the short name: 12 pt, bold, navy.
Band stationGroupHeader(const std::string& text);
// The code header: 10 pt, bold, italic, indented 3 mm.
Band codeGroupHeader(const std::string& text);
// "Seite " and the page number at the right; the small label at the left prints nothing.
Band overviewPageFooter();

// A detail text of the overview's default font (8 pt).
TextItem detailText(double left, double width, std::string text, Align align);

}  // namespace kelmora::reports
