// The painter on the demo suite: each report's PDF has the pages the layout made, and the
// text poppler reads back from every page is the page's printed lines in reading order
// (titles, headers, values, page numbers). Protocol lines wider than the page are wrapped
// and keep every word; fonts are Liberation Sans; an empty report writes no file. On a client
// with the longest names and rooms: texts are cut short within their columns on the page and
// kept whole in the plain text, and a station's footer box prints on the page of its last line.

#include "reports/report_painter.h"
#include "support/disk.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <filesystem>
#include <sstream>

#include "app/care_overview.h"
#include "app/conversion_log.h"
#include "demo/demo_suite.h"
#include "reports/care_grade_overview.h"
#include "reports/protocol_print.h"
#include "reports/report_client.h"
#include "reports/station_overview.h"
#include "support/temp_dir.h"

namespace kelmora::reports {
namespace {

using test::RecordingFeedback;

// Runs a poppler tool; nullopt when it is not installed.
std::optional<std::string> poppler(const QString& tool, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(exe, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << tool.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == at) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Words of a line joined by one blank; check boxes (which have no text in a PDF) left out.
std::string normalized(const std::string& line) {
    std::istringstream in(line);
    std::string word, out;
    while (in >> word) {
        if (word == "[x]" || word == "[" || word == "]") continue;
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

std::vector<std::vector<std::string>> pageLines(const std::string& text) {
    std::vector<std::vector<std::string>> pages;
    for (const std::string& page : split(text, '\f')) {
        std::vector<std::string> lines;
        for (const std::string& line : split(page, '\n'))
            if (std::string n = normalized(line); !n.empty()) lines.push_back(n);
        pages.push_back(lines);
    }
    return pages;
}

class DemoSuiteReports : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new kelmora::test::TempDir;
        programDir_ = dir_->path() + "/";
        demo::DemoOptions options;
        options.residents = 90;
        ASSERT_TRUE(demo::writeDemoSuite(kelmora::test::disk(), dir_->path(), options).isOk());
        auto session =
            data::Session::start({dir_->file("tmp"), programDir_, ""}, kelmora::test::disk());
        ASSERT_TRUE(session.isOk()) << session.status().message();
        session_ = std::move(session).value().release();
        conversion_ = new app::CareOverview(*session_, clientDir(), "01.01.2017");
        ASSERT_TRUE(conversion_->load().isOk());

        // A log with umlauts and one line far wider than the page.
        RecordingFeedback feedback;
        app::ConversionLog log(kelmora::test::disk(), programDir_, "9999", feedback);
        log.write(app::ConversionLog::separator());
        log.write("Umstellung Pflegestufen in Pflegegrade gestartet.");
        log.write("Btr #17 (Größer, Jürgen) umgestellt: Pflegestufe 2 -> Pflegegrad G4.");
        std::string wide = "Sehr lange Zeile:";
        for (int i = 0; i < 40; ++i) wide += " Wort" + std::to_string(i) + " äöüß";
        log.write(wide);
        log.write(" ");
    }
    static void TearDownTestSuite() {
        delete conversion_;
        delete session_;
        delete dir_;
    }
    static std::string clientDir() { return programDir_ + "9999"; }

    static Report build(const std::string& kind) {
        RecordingFeedback feedback;
        std::optional<Report> report;
        if (kind == "protocol") {
            report = buildProtocolPrint(kelmora::test::disk(), programDir_, "9999",
                                        app::ProgramArea::Kind::CareLevels, feedback);
        } else if (kind == "station") {
            StationOverview builder(*session_, conversion_->conversion(), clientDir(), "9999",
                                    "01.01.2017");
            report = builder.build(feedback).value();
        } else {
            CareGradeOverview builder(*session_, *conversion_, clientDir(), "9999", "01.01.2017");
            report =
                builder
                    .build(kind == "compressed" ? OverviewMode::Compressed : OverviewMode::Detailed,
                           feedback)
                    .value();
        }
        EXPECT_TRUE(feedback.messages.empty());
        EXPECT_TRUE(report);
        return report ? *report : Report{};
    }

    static kelmora::test::TempDir* dir_;
    static std::string programDir_;
    static data::Session* session_;
    static app::CareOverview* conversion_;
};

kelmora::test::TempDir* DemoSuiteReports::dir_ = nullptr;
std::string DemoSuiteReports::programDir_;
data::Session* DemoSuiteReports::session_ = nullptr;
app::CareOverview* DemoSuiteReports::conversion_ = nullptr;

TEST_F(DemoSuiteReports, PdfHasTheLaidOutPagesAndTheirLinesInReadingOrder) {
    struct Case {
        const char* kind;
        const char* heading;  // first line of every page
        int minPages;
    };
    const Case cases[] = {
        {"compressed", "Übersicht Pflegestufen und Pflegegrade (komprimiert)", 2},
        {"detailed", "Übersicht Pflegestufen und Pflegegrade (detailliert)", 3},
        {"station", "Übersicht Pflegestufen o. Pflegegrade und Betreute", 2},
        {"protocol", "Ereignisprotokoll Umstellung PS in PG (KMV.curo/KMV.velbo)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Report report = build(c.kind);
        const auto pages = layoutPages(report);
        ASSERT_GE(static_cast<int>(pages.size()), c.minPages);
        const std::string pdf = dir_->file(std::string(c.kind) + ".pdf");
        int written = 0;
        ASSERT_TRUE(writeReportPdf(report, pdf, &written).isOk());
        EXPECT_EQ(written, static_cast<int>(pages.size()));

        // What we print, page by page.
        const auto expected = pageLines(pagesAsText(pages));
        ASSERT_EQ(expected.size(), pages.size());
        for (std::size_t p = 0; p < expected.size(); ++p) {
            ASSERT_GE(expected[p].size(), 2u);
            EXPECT_EQ(expected[p].front(), c.heading);
            EXPECT_EQ(expected[p].back(), "Seite " + std::to_string(p + 1));
        }

        const auto info = poppler("pdfinfo", {QString::fromStdString(pdf)});
        const auto text =
            poppler("pdftotext", {"-layout", "-enc", "UTF-8", QString::fromStdString(pdf), "-"});
        if (!info || !text) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) not installed";
        EXPECT_NE(info->find("Pages:           " + std::to_string(pages.size()) + "\n"),
                  std::string::npos)
            << *info;
        EXPECT_NE(info->find("Page size:       595 x 842 pts (A4)"), std::string::npos) << *info;
        EXPECT_NE(info->find("Title:           " + report.title), std::string::npos) << *info;
        auto read = pageLines(*text);
        while (!read.empty() && read.back().empty()) read.pop_back();  // after the last page
        EXPECT_EQ(read, expected);
    }
}

TEST_F(DemoSuiteReports, WideProtocolLinesAreWrappedNotCut) {
    const Report report = build("protocol");
    ASSERT_EQ(report.body.size(), 1u);
    const FlowText& flow = *report.body.front().flow;
    const TextMeasure measure = fontMeasure();
    const double width = kPageWidth - flow.left;
    int wrapped = 0;
    for (const std::string& line : flow.lines) {
        const auto pieces = wrapLine(line, width, flow.font, measure);
        std::string joined;
        for (const auto& piece : pieces) {
            EXPECT_LE(measure(piece, flow.font), width) << piece;
            joined += (joined.empty() ? "" : " ") + piece;
        }
        EXPECT_EQ(joined, line);
        if (pieces.size() > 1) ++wrapped;
    }
    EXPECT_EQ(wrapped, 1);
    const std::string text = reportText(report);
    EXPECT_NE(text.find("Btr #17 (Größer, Jürgen) umgestellt"), std::string::npos);
    EXPECT_NE(text.find("Wort39 äöüß\n"), std::string::npos);
}

TEST_F(DemoSuiteReports, ThePreviewPathPaintsTheSamePagesOnAGivenDevice) {
    const Report report = build("detailed");
    const std::string pdf = dir_->file("preview.pdf");
    int painted = 0;
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        setReportPageLayout(writer);
        QPainter painter(&writer);  // as QPrintPreviewDialog::paintRequested hands it over
        painted = paintReport(report, painter, writer);
    }
    EXPECT_EQ(painted, static_cast<int>(layoutPages(report).size()));
    const auto text = poppler("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    if (!text) GTEST_SKIP() << "poppler-utils not installed";
    auto read = pageLines(*text);
    while (!read.empty() && read.back().empty()) read.pop_back();
    EXPECT_EQ(read, pageLines(reportText(report)));
}

TEST_F(DemoSuiteReports, PrintsInLiberationSansWithBoldAndItalic) {
    const std::string pdf = dir_->file("fonts.pdf");
    ASSERT_TRUE(writeReportPdf(build("detailed"), pdf).isOk());
    const auto fonts = poppler("pdffonts", {QString::fromStdString(pdf)});
    if (!fonts) GTEST_SKIP() << "poppler-utils not installed";
    for (const char* face :
         {"LiberationSans ", "LiberationSans-Bold ", "LiberationSans-BoldItalic "})
        EXPECT_NE(fonts->find(face), std::string::npos) << face << "\n" << *fonts;
}

struct PdfWord {
    double xMin, yMin, xMax, yMax;  // pt
    std::string text;
};

struct PdfPage {
    double width = 0;  // pt
    std::vector<PdfWord> words;
};

// The words of each page with their boxes, as `pdftotext -bbox` reads them; nullopt when
// poppler is not installed.
std::optional<std::vector<PdfPage>> pdfWords(const std::string& pdf) {
    const auto html =
        poppler("pdftotext", {"-bbox", "-enc", "UTF-8", QString::fromStdString(pdf), "-"});
    if (!html) return std::nullopt;
    static const QRegularExpression pageAt(QStringLiteral(R"re(<page width="([\d.]+)")re"));
    static const QRegularExpression wordAt(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)</word>)re"));
    std::vector<PdfPage> pages;
    for (const std::string& line : split(*html, '\n')) {
        const QString text = QString::fromStdString(line);
        if (const auto page = pageAt.match(text); page.hasMatch()) {
            pages.push_back({page.captured(1).toDouble(), {}});
        } else if (const auto word = wordAt.match(text); word.hasMatch() && !pages.empty()) {
            pages.back().words.push_back({word.captured(1).toDouble(), word.captured(2).toDouble(),
                                          word.captured(3).toDouble(), word.captured(4).toDouble(),
                                          word.captured(5).toStdString()});
        }
    }
    return pages;
}

// Words that cover each other on the page: they share more than a sliver across and more
// than half the height of the lower one down.
bool overlap(const PdfWord& a, const PdfWord& b) {
    const double across = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
    const double down = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
    return across > 0.1 && down > 0.5 * std::min(a.yMax - a.yMin, b.yMax - b.yMin);
}

// A client whose names, first names and rooms are as long as the master holds them (40 and
// 10 characters; the rooms of the widest letters, which uncut reach past the right margin):
// 48 residents on station ROSE, too many for its footer box to fit under its last line on
// the first page, and two more on a station after it.
class LongTexts : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        client_ = new test::ReportClient;
        client_->fx.add("GP_STATIONEN.DB", {{"KBZ", "WOHNGRUPPE"}});  // INR 3
        for (int i = 0; i < 50; ++i) {
            const int id = client_->resident({name(i), kFirstName, i < 48 ? "1" : "3", "01.03.2015",
                                              "", "MWMWMWMW" + std::to_string(10 + i)});
            client_->level(id, "2");
        }
    }
    static void TearDownTestSuite() { delete client_; }

    static std::string name(int i) { return std::to_string(10 + i) + " " + kSurname; }

    // The overview by station on the last day of care levels (every line prints, footers
    // with both boxes); the detailed care-grade overview on the change-over.
    static Report build(const std::string& kind) {
        const bool station = kind == "station";
        const std::string keyDate = station ? "31.12.2016" : "01.01.2017";
        app::CareOverview conversion(client_->fx.session(), client_->fx.clientDir(), keyDate);
        EXPECT_TRUE(conversion.load().isOk());
        RecordingFeedback feedback;
        Result<std::optional<Report>> built = std::optional<Report>();
        if (station) {
            StationOverview builder(client_->fx.session(), conversion.conversion(),
                                    client_->fx.clientDir(), "9999", keyDate);
            built = builder.build(feedback);
        } else {
            CareGradeOverview builder(client_->fx.session(), conversion, client_->fx.clientDir(),
                                      "9999", keyDate);
            built = builder.build(OverviewMode::Detailed, feedback);
        }
        EXPECT_TRUE(feedback.messages.empty());
        EXPECT_TRUE(built.isOk() && built.value());
        return built.isOk() && built.value() ? *built.value() : Report{};
    }

    static constexpr const char* kSurname = "Mühlenbeck-Schwarzenberg-Wittgenstein";
    static constexpr const char* kFirstName = "Wilhelmine Maximiliane Mechthild Walburg";
    static test::ReportClient* client_;
};

test::ReportClient* LongTexts::client_ = nullptr;

TEST_F(LongTexts, TextsStayInTheirColumnsOnThePageAndWholeInThePlainText) {
    struct Case {
        const char* kind;
        int dpi;           // 0: the PDF file as written; else painted on a device of that
        const char* line;  // a detail line as the plain text has it
    };
    const Case cases[] = {
        {"station", 0, " 01.02.1930 2 01.03.2015 ROSE MWMWMWMW10"},
        // The print preview hands over a device of its own resolution.
        {"station", 96, " 01.02.1930 2 01.03.2015 ROSE MWMWMWMW10"},
        {"detailed", 0, " 01.02.1930 PS2 [ ] PG3"},
    };
    const double margin = 10 / 25.4 * 72;  // pt
    const double slack = 1;  // pt: a device of 96 dpi rounds the margin to whole pixels
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.dpi));
        const Report report = build(c.kind);
        const std::string text = reportText(report);
        EXPECT_NE(text.find("\n" + name(0) + " " + kFirstName + c.line + "\n"), std::string::npos)
            << text.substr(0, 2000);

        const std::string pdf = client_->fx.programDir() + c.kind + std::to_string(c.dpi) + ".pdf";
        if (c.dpi == 0) {
            ASSERT_TRUE(writeReportPdf(report, pdf).isOk());
        } else {
            QPdfWriter writer(QString::fromStdString(pdf));
            writer.setResolution(c.dpi);
            setReportPageLayout(writer);
            QPainter painter(&writer);
            paintReport(report, painter, writer);
        }
        const auto pages = pdfWords(pdf);
        if (!pages) GTEST_SKIP() << "poppler-utils (pdftotext) not installed";
        ASSERT_EQ(pages->size(), layoutPages(report).size());
        int cut = 0;
        for (std::size_t p = 0; p < pages->size(); ++p) {
            const PdfPage& page = (*pages)[p];
            for (std::size_t i = 0; i < page.words.size(); ++i) {
                const PdfWord& a = page.words[i];
                if (a.text.ends_with("…")) ++cut;
                EXPECT_GE(a.xMin, margin - slack) << "page " << p + 1 << ": " << a.text;
                EXPECT_LE(a.xMax, page.width - margin + slack)
                    << "page " << p + 1 << ": " << a.text;
                for (std::size_t j = i + 1; j < page.words.size(); ++j)
                    EXPECT_FALSE(overlap(a, page.words[j]))
                        << "page " << p + 1 << ": " << a.text << " / " << page.words[j].text;
            }
        }
        EXPECT_GT(cut, 0);  // the texts were too long for their columns
    }
}

TEST_F(LongTexts, TheStationFooterPrintsOnThePageOfTheStationsLastLine) {
    const Report report = build("station");
    const auto pages = layoutPages(report);
    ASSERT_GE(pages.size(), 2u);
    const std::vector<std::string> header = printedLines(*report.columnHeader);
    std::vector<std::size_t> footerPages, stationPages, continuedPages;
    std::size_t lastLinePage = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const auto& bands = pages[p].bands;
        ASSERT_GE(bands.size(), 2u);
        // Every page, the continuation pages too, starts under the column header.
        EXPECT_EQ(bands.front().band.kind, BandKind::ColumnHeader);
        EXPECT_EQ(printedLines(bands.front().band), header);
        EXPECT_EQ(bands.back().band.kind, BandKind::PageFooter);
        for (const PlacedBand& placed : bands) {
            if (placed.band.kind == BandKind::GroupHeader && placed.band.level == 0)
                (printedLines(placed.band).front().find("(Fortsetzung)") == std::string::npos
                     ? stationPages
                     : continuedPages)
                    .push_back(p);
            if (placed.band.kind == BandKind::Detail) lastLinePage = p;
            if (placed.band.kind != BandKind::GroupFooter) continue;
            footerPages.push_back(p);
            EXPECT_EQ(p, lastLinePage);
        }
    }
    // ROSE begins on the first page and its footer box had to go over.
    EXPECT_EQ(stationPages, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(footerPages, (std::vector<std::size_t>{1, 1}));
    // The page that goes on with ROSE names it again.
    EXPECT_EQ(continuedPages, (std::vector<std::size_t>{1}));
}

TEST(ReportPainter, AReportWithoutLinesWritesNoFile) {
    test::ReportClient client;
    client.resident({"Otto", "Olaf", "1", "01.03.2015", "30.12.2016"});  // left before
    app::CareOverview conversion(client.fx.session(), client.fx.clientDir(), "01.01.2017");
    ASSERT_TRUE(conversion.load().isOk());
    StationOverview builder(client.fx.session(), conversion.conversion(), client.fx.clientDir(),
                            "9999", "01.01.2017");
    RecordingFeedback feedback;
    auto report = builder.build(feedback);
    ASSERT_TRUE(report.isOk() && report.value());
    const std::string pdf = client.fx.programDir() + "leer.pdf";
    int pages = -1;
    ASSERT_TRUE(writeReportPdf(*report.value(), pdf, &pages).isOk());
    EXPECT_EQ(pages, 0);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_EQ(reportText(*report.value()), "");
}

TEST(ReportPainter, AnUnwritablePdfIsAnError) {
    Report report;
    report.printWhenEmpty = true;
    report.pageFooter = Band{};
    const Status s = writeReportPdf(report, "/nonexistent-dir/x/report.pdf");
    EXPECT_FALSE(s.isOk());
    EXPECT_NE(s.message().find("/nonexistent-dir/x/report.pdf"), std::string::npos);
}

// The pages are laid out with built-in widths; the painter prints with the installed font.
// Both must agree, or a wrapped line would run out of its column (or wrap too early).
TEST(ReportFontMetrics, TheBuiltInWidthsAreThoseOfThePrintedFont) {
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(47244);  // 1200 dpi: the PDF writer's resolution, no hinting
    device.setDotsPerMeterY(47244);
    const TextMeasure measure = fontMeasure();
    const std::vector<std::string> texts = {
        "Btr #17 (Größer, Jürgen) umgestellt von PS3H nach PG5",
        "„Übergangsregelung“ – §140 SGB XI: 1.234,56 € … ÄÖÜäöüß",
        "WWWWWWWWWW iiiiiiiiii 0123456789"};
    for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
            FontSpec spec;
            spec.points = 9;
            spec.bold = bold;
            spec.italic = italic;
            const QFontMetricsF metrics(reportFont(spec), &device);
            ASSERT_EQ(QFontInfo(reportFont(spec)).family(), "Liberation Sans");
            for (const std::string& text : texts) {
                const double printed = metrics.horizontalAdvance(QString::fromStdString(text)) /
                                       device.logicalDpiX() * 25.4;
                EXPECT_NEAR(measure(text, spec), printed, printed * 1e-3)
                    << text << " bold " << bold << " italic " << italic;
            }
        }
    }
    // A character the table does not hold counts as wide as the font size (one em).
    FontSpec spec;
    EXPECT_NEAR(measure("漢", spec), spec.points * 25.4 / 72, 1e-9);
}

}  // namespace
}  // namespace kelmora::reports
