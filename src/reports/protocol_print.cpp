/*
 * Turns a conversion's log file into a printable text report. buildProtocolPrint asks
 * ConversionLog, with its feedback silenced, where the log lies. It reads the file, matching its
 * name without regard to case, decodes it from CP1252 and splits it into lines. buildTextReport
 * lays any list of lines out as one flowing detail band, under a page header with the title and
 * above a footer with the page number. A missing or empty log still prints a page with one
 * sentence that explains why.
 */
#include "reports/protocol_print.h"

#include "app/conversion_log.h"
#include "core/code_page.h"
#include "paradox/table_family.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace kelmora::reports {
namespace {

// The log writer is only asked where the file lies; it says nothing here.
class Silent final : public Feedback {
  public:
    void message(Severity, const std::string&) override {}
    void progressStarted(int) override {}
    void progressAdvanced(int) override {}
    void progressFinished() override {}
    void logLineWritten(const std::string&) override {}
};

// Splits at LF and drops one CR before it, so CRLF and LF files give the same lines. A final line
// feed adds no empty line: "a\r\nb\n" gives {"a", "b"}, "\n\n" gives two empty lines, and "" gives
// none.
std::vector<std::string> splitAtLineFeeds(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string protocolName(app::ProgramArea::Kind area) {
    return area == app::ProgramArea::Kind::Billing ? "Umstellung Abrechnungsschema (KMV.velbo)"
                                                   : "Umstellung PS in PG (KMV.curo/KMV.velbo)";
}

std::vector<std::string> readLogLines(platform::FileSystem& fs, const std::string& dir,
                                      const std::string& fileName, Feedback& feedback) {
    // The name is matched without regard to case, and an empty directory means the current one.
    // Not finding the file is no error here: no lines and no message.
    auto found = paradox::findFileIgnoringCase(fs, dir.empty() ? "." : dir, fileName);
    if (!found.isOk() || found.value().empty()) return {};
    const std::string& path = found.value();
    if (!fs.exists(path)) return {};
    const auto bytes = fs.readAll(path);
    // Only a file that exists but cannot be read draws a warning.
    if (!bytes.isOk()) {
        feedback.message(Severity::Warning,
                         "Die Protokolldatei " + path + " konnte nicht gelesen werden.");
        return {};
    }
    const std::string raw(bytes.value().begin(), bytes.value().end());
    // The log is decoded as CP1252; without that code page the bytes pass through unchanged.
    auto cp1252 = CodePage::open("CP1252");
    return splitAtLineFeeds(cp1252.isOk() ? cp1252.value()->decode(raw) : raw);
}

Report buildProtocolPrint(platform::FileSystem& fs, const std::string& programDir,
                          const std::string& client, app::ProgramArea::Kind area,
                          Feedback& feedback) {
    // The log writer is built only for filePath(), and its messages go nowhere.
    Silent silent;
    const std::string log = app::ConversionLog(fs, programDir, client, silent).filePath();
    return buildProtocolPrint(fs, protocolName(area), platform::parentDirectory(log),
                              platform::baseName(log), feedback);
}

// Any failure to find or read the log ends in the same placeholder sentence, naming the file and
// directory that were searched.
Report buildProtocolPrint(platform::FileSystem& fs, const std::string& name, const std::string& dir,
                          const std::string& fileName, Feedback& feedback) {
    std::vector<std::string> lines = readLogLines(fs, dir, fileName, feedback);
    // Before the first run: a sentence, not an empty page.
    if (lines.empty())
        lines.push_back("Noch keine Umstellung protokolliert: die Datei " + fileName + " in " +
                        dir + " gibt es noch nicht oder sie ist leer.");
    return buildTextReport("Ereignisprotokoll " + name, std::move(lines));
}

Report buildTextReport(const std::string& title, std::vector<std::string> lines, bool list) {
    Report report;
    report.title = title;
    report.printWhenEmpty = true;

    Band header;
    header.kind = BandKind::PageHeader;
    header.height = 12;
    FontSpec titleFont;
    titleFont.points = 16;
    titleFont.bold = true;
    titleFont.underline = true;
    titleFont.ink = Ink::Navy;
    header.texts.push_back({0, kPageWidth, 0, 9, title, Align::Centre, titleFont, false});
    // A list's first line names the report, the client and the key date ("Prüfliste zur
    // Umstellung für Mandant 9999 zum Stichtag 01.01.2017"): it heads every page.
    if (list && !lines.empty() && lines.front().find("Mandant") != std::string::npos) {
        FontSpec subtitle;
        subtitle.points = 10;
        subtitle.bold = true;
        header.texts.push_back(
            {0, kPageWidth, 10, 5, lines.front(), Align::Centre, subtitle, false});
        header.height = 17;
        lines.erase(lines.begin());
        if (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    }
    report.pageHeader = header;

    Band detail;
    detail.kind = BandKind::Detail;
    FlowText flow;
    flow.left = 1.6;
    flow.lines = std::move(lines);
    flow.headings = list;
    detail.flow = std::move(flow);
    report.body.push_back(std::move(detail));

    Band footer;
    footer.kind = BandKind::PageFooter;
    footer.height = 6;
    FontSpec bold;
    bold.bold = true;
    FontSpec small;
    small.points = 6;
    footer.texts.push_back({0, 60, 1.5, 4, "", Align::Left, small, false});
    // The last item, empty but with its final flag set, stands where the page number goes, right
    // after "Seite" at 165 mm.
    footer.texts.push_back({165, 9, 1.5, 4, "Seite", Align::Left, bold, false});
    footer.texts.push_back({174, 16, 1.5, 4, "", Align::Left, bold, true});
    report.pageFooter = footer;
    return report;
}

}  // namespace kelmora::reports
