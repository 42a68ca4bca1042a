// The PDF output of the build without Qt: there is none, and the user is told what to use.

#include "reports/pdf_output.h"

namespace kelmora::reports {

PdfOutputScope::~PdfOutputScope() = default;

bool pdfOutputAvailable() {
    return false;
}

Status writeReportPdf(const Report&, const std::string& path, int* pages) {
    if (pages) *pages = 0;
    return Status::unsupported(pdfUnavailableMessage(path));
}

}  // namespace kelmora::reports
