#pragma once
// `kelmora-cli report compressed|detailed|station|protocol`: builds a report as the print
// menu does and writes it as a PDF (A4, as the preview prints it) or prints its printed
// lines as UTF-8 text, pages separated by a form feed.

#include <ostream>
#include <string>

#include "cli/run_context.h"

namespace kelmora::cli {

struct ReportOptions {
    RunOptions run;
    std::string kind;           // compressed | detailed | station | protocol
    std::string area = "care";  // care | billing: the title of the protocol print
    std::string pdfFile;        // --pdf FILE
    bool text = false;          // --text
};

// Exit codes: 0 written (a report without lines
// writes nothing), 1 not written (a table missing, the overview empty, an engine or file
// error: the reason is on err), 2 bad usage or input.
int runReport(const ReportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kelmora::cli
