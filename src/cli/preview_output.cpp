/*
 * Turns a preview's lines into output. A failed preview is reported with exit code 1. Without a
 * PDF file, the lines go to out one per line. Otherwise the target is checked first, and the lines
 * are written as a text report under the title.
 */
#include "cli/preview_output.h"

#include "app/output_file.h"
#include "reports/pdf_output.h"
#include "reports/protocol_print.h"

namespace kelmora::cli {

int emitPreview(platform::FileSystem& fs, const Result<std::vector<std::string>>& lines,
                const std::string& title, const std::string& pdfFile, std::ostream& out,
                std::ostream& err) {
    if (!lines.isOk()) {
        err << "Fehler: " << lines.status().message() << "\n";
        return 1;
    }
    if (pdfFile.empty()) {
        for (const auto& line : lines.value()) out << line << "\n";
        return 0;
    }
    if (Status s = app::checkPdfTarget(fs, pdfFile); !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 2;
    }
    if (Status s =
            reports::writeReportPdf(reports::buildTextReport(title, lines.value(), true), pdfFile);
        !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace kelmora::cli
