#pragma once
// `kelmora-cli report compressed|detailed|station|protocol`: builds a report as the print
// menu does and writes it as a PDF (A4, as the preview prints it) or prints its printed
// lines as UTF-8 text, pages separated by a form feed.

#include <memory>
#include <ostream>
#include <string>

#include "cli/run_context.h"

class QCoreApplication;

namespace kelmora::cli {

struct ReportOptions {
    RunOptions run;
    std::string kind;           // compressed | detailed | station | protocol
    std::string area = "care";  // care | billing: the title of the protocol print
    std::string pdfFile;        // --pdf FILE
    bool text = false;          // --text
};

// Needs a QGuiApplication (fonts, PDF). Exit codes: 0 written (a report without lines
// writes nothing), 1 not written (a table missing, the overview empty, an engine or file
// error: the reason is on err), 2 bad usage or input.
int runReport(const ReportOptions& options, std::ostream& out, std::ostream& err);

// The application object of kelmora-cli: a QGuiApplication on the offscreen platform (unless
// QT_QPA_PLATFORM says otherwise) when the command is `report`, else a QCoreApplication.
std::unique_ptr<QCoreApplication> makeCliApplication(int& argc, char** argv);

}  // namespace kelmora::cli
