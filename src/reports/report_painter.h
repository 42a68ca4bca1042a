#pragma once
// The one painter of every report: lays a built report out on A4 portrait pages with margins
// of 10 mm and paints them on any paged device, the printer of a print preview as well as a
// PDF writer (the PDF output of pdf_output.h). Arial is printed as Liberation Sans where that
// is installed (same metrics).
// A text wider than its column is cut short with "…" there; the plain text keeps it whole.
// Everything here needs a QGuiApplication (fonts).

#include <string>

#include "reports/pdf_output.h"
#include "reports/report_layout.h"
#include "reports/report_model.h"
#include "reports/report_pages.h"

class QFont;
class QPagedPaintDevice;
class QPainter;

namespace kelmora::reports {

// The font a report text prints in. Kerning is off, so that a text is exactly as wide as the
// built-in metrics the pages are laid out with say.
QFont reportFont(const FontSpec& spec);

// A4 portrait, margins of 10 mm. Set before a painter begins on the device.
void setReportPageLayout(QPagedPaintDevice& device);

// Paints the report on a painter already active on `device`, whose layout was set by
// setReportPageLayout (for QPrintPreviewDialog::paintRequested): the first page on the
// current page, each further one after device.newPage(). Returns the number of pages.
int paintReport(const Report& report, QPainter& painter, QPagedPaintDevice& device);
// Sets the page layout, begins a painter on the device and paints. A report that prints
// nothing leaves the device untouched. Returns the number of pages.
int paintReport(const Report& report, QPagedPaintDevice& device);

}  // namespace kelmora::reports
