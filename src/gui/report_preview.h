#pragma once
// The wizard's report launcher: builds the chosen report and shows it in a modal, maximized
// print preview, from which the user prints or saves a PDF.

#include <QString>
#include <string>

#include "core/feedback.h"
#include "gui/report_launcher.h"
#include "platform/file_system.h"

namespace kelmora::gui {

// The print's document name, which the print dialog offers as the name of the PDF file: the
// report's title with the characters no file name may hold ("/" in "KMV.curo/KMV.velbo",
// "\", ":" and the like) replaced by "-".
QString printDocumentName(const std::string& title);

ReportLauncher makeReportPreviewLauncher(platform::FileSystem& files, Feedback& messages);

// The self-test's launcher: builds the chosen report as the preview launcher does and writes
// it as a PDF to `pdfFile` instead of showing it. `written` tells whether that worked.
ReportLauncher makeReportPdfLauncher(platform::FileSystem& files, Feedback& messages,
                                     std::string pdfFile, bool& written);

}  // namespace kelmora::gui
