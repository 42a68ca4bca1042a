#pragma once
// The copy of one service type (the work of the copy dialog): checks, the new service type
// with its options, the billing positions per care grade with their links, prices, formulas
// and account assignments, then the residents', stays' and payers' references moved to the
// copies, and finally the text adjustment. One instance serves one service type; the steps
// share the collected records (MT1..MT6) and the old-to-new map of billing positions (MT3).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "billing/billing_conversion.h"
#include "care/stay_cache.h"
#include "core/feedback.h"
#include "core/line_log.h"
#include "data/mem_table.h"
#include "data/session.h"

namespace kelmora::billing {

struct CopyRequest {
    std::int64_t number = -1;  // INTNR of the service type
    std::string kbz, name;
    bool kalpos = false;
    std::string targetClient;  // client number; the target directory is program dir + it
    std::string newKbz, newName;
    bool withOptions = true, withPositions = true, withPrices = true, withAccounts = true;
};

struct CopyEnvironment {
    data::Session& session;
    std::string programDir;  // with trailing separator
    std::string sourceClient;
    std::string keyDate, today;
    BillingOptions options;
    care::StayCache& stays;
    LineLog& log;
    Feedback& feedback;
    BillingRunState& run;
};

class ServiceTypeCopy {
  public:
    enum class Outcome { Copied, Refused };
    ServiceTypeCopy(CopyEnvironment& env, CopyRequest request);
    // Runs the copy. Refusals (bad input, a missing target table, a short name that exists,
    // a value too long for its field) are told to the user and come back as Refused; an
    // engine error ends the copy and comes back as a failed Result.
    Result<Outcome> run();
    // The dialog's caption of the source: "(#12) ANW - Anwesend".
    std::string sourceCaption() const;

  private:
    // Checks and the service type itself.
    bool checkDestFiles() const;
    Status checkFieldWidths(bool& fits);
    Result<bool> getOptions();
    Result<std::int64_t> insertServiceType();
    Status insertOptions(std::int64_t newNumber);
    // Billing positions.
    Status collectPositions();
    Status insertPositions();
    Status insertLinks(std::int64_t newNumber);
    // Prices, formulas, account assignments.
    Status insertPrices(bool formulas);
    Status insertAccounts();
    // References.
    Status changeStayCodes();
    Status changeAssignments(bool absences);
    Status changeResidentPositions();
    Status changePayerPositions();
    Status adjustTexts();

    Result<std::unique_ptr<data::Cursor>> openSource(const char* file,
                                                     const std::string& filter = "");
    Result<std::unique_ptr<data::Cursor>> openTarget(const char* file,
                                                     const std::string& filter = "");
    // The residents (the text of `residentField`) of the target table's rows that hold
    // `value` in any of `fields`: the only residents a step can change, found without a look
    // into the table per resident.
    Result<std::unordered_set<std::string>> residentsNaming(const char* file,
                                                            const std::string& residentField,
                                                            const std::vector<std::string>& fields,
                                                            const std::string& value);
    bool validOnKeyDate(const paradox::Value& von, const paradox::Value& bis) const;
    const std::string& dayBeforeKeyDate() const;
    Status moveSpecificPosition(data::Cursor& table, data::MemTable& successors);
    Status writeSuccessors(data::Cursor& table, data::MemTable& successors, std::int64_t& marker,
                           int& count);

    CopyEnvironment& env_;
    CopyRequest req_;
    std::string sourceDir_, targetDir_;
    std::int32_t keyDay_ = 0;
    std::string dayBeforeKeyDate_;
    std::int64_t newNumber_ = -1;  // INTNR of the new service type
    data::MemTable options_{"MT1"}, links_{"MT2"}, positions_{"MT3"}, prices_{"MT4"},
        formulas_{"MT5"}, accounts_{"MT6"};
};

}  // namespace kelmora::billing
