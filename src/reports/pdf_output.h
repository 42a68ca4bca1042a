#pragma once
// A report written as a PDF file (A4, as the preview prints it). The painter writes it in the
// build with Qt; the build without Qt (the Windows command line) has no PDF output and says so.

#include <string>

#include "core/status.h"
#include "reports/report_model.h"

namespace kelmora::reports {

// Whether this build writes PDF files.
bool pdfOutputAvailable();
// What a user who asked for a PDF in a build without PDF output is told.
inline std::string pdfUnavailableMessage(const std::string& path) {
    return "Die PDF-Datei " + path +
           " kann nicht geschrieben werden: PDF-Dateien schreibt nur die Programmversion mit "
           "Qt. Diese Version gibt Berichte mit --text als Text aus.";
}

// Held by a command line's main() for its whole run: what the PDF output set up for itself
// (the Qt application a PDF needs) ends with it, before main() returns.
class PdfOutputScope {
  public:
    PdfOutputScope() = default;
    PdfOutputScope(const PdfOutputScope&) = delete;
    PdfOutputScope& operator=(const PdfOutputScope&) = delete;
    ~PdfOutputScope();
};

// Writes the report as a PDF file. A report that prints nothing writes no file; pages
// receives the number of pages written. Needs a QGuiApplication (fonts).
Status writeReportPdf(const Report& report, const std::string& path, int* pages = nullptr);

}  // namespace kelmora::reports
