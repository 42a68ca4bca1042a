#pragma once
// The one painter of every report: lays a built report out on A4 portrait pages with margins
// of 10 mm and paints them on any paged device, the printer of a print preview as well as a
// PDF writer. Arial is printed as Liberation Sans where that is installed (same metrics).
// A text wider than its column is cut short with "…" there; the plain text keeps it whole.
// Everything here needs a QGuiApplication (fonts).

#include <string>

#include "core/status.h"
#include "reports/report_layout.h"
#include "reports/report_model.h"

class QFont;
class QPagedPaintDevice;
class QPainter;

namespace kelmora::reports {

// Text widths from the report fonts' metrics.
TextMeasure fontMeasure();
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

// The pages as they print (for the plain text and for tests).
std::vector<LaidOutPage> layoutPages(const Report& report);

// Writes the report as a PDF file. A report that prints nothing writes no file; pages
// receives the number of pages written.
Status writeReportPdf(const Report& report, const std::string& path, int* pages = nullptr);

// The printed lines as UTF-8 text, one per line, pages separated by a form feed.
std::string reportText(const Report& report);

}  // namespace kelmora::reports
