#pragma once
// `kelmora-cli care`: the residents' care-level conversion without a window.

#include <ostream>
#include <string>

#include "cli/all_clients.h"
#include "cli/run_context.h"

namespace kelmora::cli {

struct CareOptions {
    RunOptions run;
    bool list = false;
    bool preview = false;   // --preview: what the run would change, nothing written
    bool detail = false;    // --detail: every changed record after the preview
    bool checkLaw = false;  // --check-law: the Prüfliste instead of the run
    std::string pdfFile;    // with --preview or --check-law: as a report
    std::string select = "proposed";
    std::string deselect, include, grades;  // comma-separated lists
    ClientOutcome* outcome = nullptr;       // filled when given (for --client all)
};

int runCare(const CareOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kelmora::cli
