/*
 * Draws laid-out pages with Qt on a paged device: a printer, the preview or a PDF writer.
 * paintReport lays the report out with layoutPages, sets A4 portrait with 10 mm margins and hands
 * each page to PagePainter, which scales mm to device dots and draws each band's rules, frames,
 * check boxes and then texts at the band's top. writeReportPdf first makes sure a GUI application
 * exists and the path can be opened for writing, then paints into a QPdfWriter; PdfOutputScope
 * releases the GUI application when it ends.
 */
#include "reports/report_painter.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <algorithm>

#include "reports/offscreen_application.h"

namespace kelmora::reports {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPenWidth = 0.25;  // mm
// Between a text cut short with "…" and whatever follows its column.
constexpr double kElisionGap = 1.0;  // mm

QString qt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

Qt::Alignment alignmentOf(Align align) {
    switch (align) {
        case Align::Centre:
            return Qt::AlignHCenter;
        case Align::Right:
            return Qt::AlignRight;
        case Align::Left:
            break;
    }
    return Qt::AlignLeft;
}

class PagePainter {
  public:
    // One scale, taken from the horizontal DPI, serves both axes.
    PagePainter(QPainter& painter, double dotsPerMm) : p_(painter), scale_(dotsPerMm) {}

    void paint(const LaidOutPage& page) {
        for (const PlacedBand& placed : page.bands) paint(placed.band, placed.top);
    }

  private:
    double at(double mm) const { return mm * scale_; }

    void paint(const Band& band, double top) {
        // The pen is set again for every band because the text loop below leaves the last text's
        // colour pen on the painter.
        QPen pen(Qt::black);
        pen.setWidthF(at(kPenWidth));
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        for (const RuleItem& r : band.rules)
            p_.drawLine(QPointF(at(r.left), at(top + r.top)),
                        QPointF(at(r.left + r.width), at(top + r.top)));
        for (const FrameItem& f : band.frames)
            p_.drawRect(QRectF(at(f.left), at(top + f.top), at(f.width), at(f.height)));
        for (const CheckBoxItem& c : band.checkBoxes) {
            const QRectF box(at(c.left), at(top + c.top), at(c.size), at(c.size));
            p_.drawRect(box);
            if (!c.ticked) continue;
            // The tick's points are fractions of the box: in a 3 mm box they lie at (0.6, 1.65),
            // (1.26, 2.34) and (2.46, 0.66) mm.
            const QPointF tick[] = {
                {box.left() + box.width() * 0.2, box.top() + box.height() * 0.55},
                {box.left() + box.width() * 0.42, box.top() + box.height() * 0.78},
                {box.left() + box.width() * 0.82, box.top() + box.height() * 0.22}};
            p_.drawPolyline(tick, 3);
        }
        for (const TextItem& t : band.texts) {
            if (t.text.empty()) continue;
            const QFont font = reportFont(t.font);
            p_.setFont(font);
            p_.setPen(t.font.ink == Ink::Navy ? QColor(0, 0, 128) : QColor(Qt::black));
            // With TextDontClip nothing cuts the text at its rectangle, so only fitted keeps it
            // within its width; AlignVCenter centres it in the item's height.
            p_.drawText(QRectF(at(t.left), at(top + t.top), at(t.width), at(t.height)),
                        static_cast<int>(alignmentOf(t.align) | Qt::AlignVCenter) |
                            Qt::TextSingleLine | Qt::TextDontClip,
                        fitted(qt(t.text), font, at(t.width)));
        }
    }

    // The text as it fits into its column: one wider than the column is cut short with "…",
    // leaving a gap to the next column. Measured on the device painted on, so that preview,
    // printer and PDF cut at the same width. The plain text is made from the bands and keeps
    // the whole text.
    QString fitted(const QString& text, const QFont& font, double width) const {
        // Measured on the device painted on, so the width is in the same dots as the rectangle.
        const QFontMetricsF metrics(font, p_.device());
        if (metrics.horizontalAdvance(text) <= width) return text;
        // The gap is taken off before eliding, and max keeps a column narrower than the gap from
        // giving a negative width.
        return metrics.elidedText(text, Qt::ElideRight, std::max(0.0, width - at(kElisionGap)));
    }

    QPainter& p_;
    double scale_;
};

}  // namespace

QFont reportFont(const FontSpec& spec) {
    QFont font;
    // Liberation Sans is asked for first, then Arial; no hinting and no kerning, as fontMeasure
    // sums plain advance widths.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(spec.points);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setKerning(false);
    return font;
}

void setReportPageLayout(QPagedPaintDevice& device) {
    // 10 mm on each side leave 190 × 277 mm of A4's 210 × 297, the kPageWidth and kPageHeight the
    // layout fills.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

namespace {

int paintPages(const std::vector<LaidOutPage>& pages, QPainter& painter,
               QPagedPaintDevice& device) {
    // At 1200 dpi, for example, this is 1200 / 25.4 ≈ 47.2 dots per mm.
    PagePainter pagePainter(painter, device.logicalDpiX() / kMmPerInch);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The device already has its first page open once painting has begun, so a new page comes
        // only before the second and later ones.
        if (i > 0) device.newPage();
        pagePainter.paint(pages[i]);
    }
    return static_cast<int>(pages.size());
}

}  // namespace

// Uses the caller's painter as it is: no page layout is set and the painter must already be active
// on the device. Returns the page count, 0 for an empty layout.
int paintReport(const Report& report, QPainter& painter, QPagedPaintDevice& device) {
    return paintPages(layoutPages(report), painter, device);
}

int paintReport(const Report& report, QPagedPaintDevice& device) {
    const std::vector<LaidOutPage> pages = layoutPages(report);
    // With no pages the device is left untouched and no painter is begun.
    if (pages.empty()) return 0;
    setReportPageLayout(device);
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    const int painted = paintPages(pages, painter, device);
    painter.end();
    return painted;
}

PdfOutputScope::~PdfOutputScope() {
    releaseGuiApplication();
}

bool pdfOutputAvailable() {
    return true;
}

Status writeReportPdf(const Report& report, const std::string& path, int* pages) {
    // Reset first, so every failing return leaves 0 pages.
    if (pages) *pages = 0;
    if (!ensureGuiApplication())
        return Status::error("Die Datei " + path +
                             " kann nicht geschrieben werden: PDF-Dateien brauchen eine "
                             "QGuiApplication.");
    const std::vector<LaidOutPage> laidOut = layoutPages(report);
    // A report with no pages counts as written, and no file is created.
    if (laidOut.empty()) return Status::ok();
    const std::string failed = "Die Datei " + path + " kann nicht geschrieben werden.";
    // Asked first, so that a path we cannot write fails with our message alone.
    if (QFile probe(qt(path)); !probe.open(QIODevice::WriteOnly)) return Status::error(failed);
    QPdfWriter writer(qt(path));
    writer.setTitle(qt(report.title));
    writer.setCreator(QStringLiteral("Kelmora"));
    setReportPageLayout(writer);
    QPainter painter;
    if (!painter.begin(&writer)) return Status::error(failed);
    const int painted = paintPages(laidOut, painter, writer);
    // A failing end, which finishes the file, counts as a failed write; the page count is set only
    // after it succeeds.
    if (!painter.end()) return Status::error(failed);
    if (pages) *pages = painted;
    return Status::ok();
}

}  // namespace kelmora::reports
