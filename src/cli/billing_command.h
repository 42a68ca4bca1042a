#pragma once
// `kelmora-cli billing`: the billing-scheme conversion without a window.

#include <ostream>
#include <string>

#include "cli/all_clients.h"
#include "cli/run_context.h"

namespace kelmora::cli {

struct BillingCommandOptions {
    RunOptions run;
    std::string prefix = "PG_";
    bool keepTexts = true, adjustTexts = true, list = false;
    bool preview = false;              // --preview: what the run would change, nothing written
    bool detail = false;               // --detail: every changed record after the preview
    bool checkLaw = false;             // --check-law: the billing Prüfliste, nothing written
    std::string pdfFile;               // with --preview or --check-law: as a report
    std::string select;                // "", all, none, invert
    std::string deselect, include;     // comma-separated short names
    ClientOutcome* outcome = nullptr;  // filled when given (for --client all)
};

int runBilling(const BillingCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kelmora::cli
