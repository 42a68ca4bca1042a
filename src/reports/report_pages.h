#pragma once
// A built report broken into its printed pages, and its printed lines as plain text. The
// pages are laid out with the built-in metrics of the reports' font (Arial, as Liberation
// Sans has it), not with whatever fonts a machine has installed, so that a report breaks at
// the same places everywhere: in the preview, the PDF, the plain text and the build without
// Qt. Needs no Qt.

#include <string>
#include <vector>

#include "reports/report_layout.h"
#include "reports/report_model.h"

namespace kelmora::reports {

// Text widths in mm from the font's built-in advance widths (without kerning, as the painter
// prints). A character the table does not hold counts as one em, so that a line with one
// rather wraps too early than runs out of its column.
TextMeasure fontMeasure();

// The pages as they print.
std::vector<LaidOutPage> layoutPages(const Report& report);

// The printed lines as UTF-8 text, one per line, pages separated by a form feed.
std::string reportText(const Report& report);

}  // namespace kelmora::reports
