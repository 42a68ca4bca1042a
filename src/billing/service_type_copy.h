#pragma once
// The copy of one service type (the work of the copy dialog): checks, the new service type
// with its options, the billing positions per care grade with their links, prices, formulas
// and account assignments, then the residents', stays' and payers' references moved to the
// copies, and finally the text adjustment. One instance serves one service type; the steps
// share the collected records (MT1..MT6) and the old-to-new map of billing positions (MT3).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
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
    Result<Outcome> runSteps();
    // Checks and the service type itself. The width check looks at exactly the values the
    // steps will write.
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
    // A record that begins on the key date cannot end the day before it: it is re-pointed to
    // the copy in place, without a successor, and the log says so.
    bool beginsOnKeyDate(const paradox::Value& von) const;
    void noteInPlace(const std::string& line);
    const std::string& dayBeforeKeyDate() const;
    // The steps that move references visit the same residents: not locked, present on the
    // key date, among `candidates` (residents' INTNR), in the residents table's order. A visit
    // gets the resident's position in the run's list of them.
    using ResidentVisit =
        std::function<Status(data::Cursor& residents, const std::string& intnr, int position)>;
    Status forEachMovableResident(const std::unordered_set<std::string>& candidates,
                                  const ResidentVisit& visit);
    // The residents table filtered as those visits see it; lists the movable residents in
    // the run's state the first time.
    Result<std::unique_ptr<data::Cursor>> openMovableResidents();
    // The first position in that list of the resident the current record's `field` names;
    // -1 when none.
    int movablePosition(const data::Cursor& table, const std::string& field) const;
    // The log's caption of the movable resident at `position`, on whose record `residents`
    // stands; made once per run.
    const std::string& movableCaption(int position, const data::Cursor& residents);
    // The rows of `table` whose `field` holds `value`, found through the table's value map
    // and grouped by the movable resident their `residentField` names: in the residents
    // table's order, ascending rows within a resident; rows of other residents left out.
    // Uses the cursor's filter and leaves it switched off.
    struct ResidentRows {
        int resident = 0;  // position in the run's list of movable residents
        std::vector<int> rows;
    };
    Result<std::vector<ResidentRows>> rowsOfMovableResidents(data::Cursor& table,
                                                             const std::string& residentField,
                                                             const std::string& field,
                                                             const std::string& value);
    // Stays: the residents whose master record or a stay names the old code, the current
    // stay a calendar service type ends for a resident (the master record when the resident
    // has one stay, else the last stay record; none when it has ended or names other codes),
    // and the code a new stay gets for an old one.
    struct StayToEnd {
        int resident = 0;  // position in the run's list of movable residents
        bool inMaster = false;
        int stayRow = -1;  // the stay record's row when not in the master
        std::string werk, saso;
    };
    Result<std::unordered_set<std::string>> residentsWithStayCode();
    Result<std::optional<StayToEnd>> findStayToEnd(data::Cursor& residents,
                                                   const std::string& intnr);
    // Every stay this copy ends, in the residents table's order; the width check finds them
    // and the change takes them over (nothing between the two touches a stay).
    Result<std::vector<StayToEnd>> staysToEnd();
    Result<const std::vector<StayToEnd>*> plannedStaysToEnd();
    // Ends one stay (or gives it the new codes) and files the new one through `stays` (none:
    // no stay table); false when the new stay was filed between rows.
    Result<bool> endStay(const StayToEnd& found, data::Cursor& residents, data::Cursor* stays);
    std::string newStayCode(const std::string& code) const;
    static std::string keptCodeLine(const std::string& code, const std::string& who);
    // After a refusal: the stays this run wrote with this copy's prefixed code keep the old
    // code, and later stays of the run do too.
    Status keepStayCodesOfRefusedCopy();
    // Assignments and absences: whether a record moves, whether any will, and the moves of
    // one resident's records (false when a successor was filed between rows, so that the
    // rows found before no longer hold).
    bool assignmentMoves(data::Cursor& table) const;
    Result<bool> anyAssignmentMoves(bool absences);
    // For absences: per resident (BNR's text), the INTNR of their first assignment of the new
    // service type in key order, which a moved absence links to.
    using AssignmentLinks = std::unordered_map<std::string, std::string>;
    Result<AssignmentLinks> assignmentLinks();
    // `links`: for absences, the links, found on first need; null for assignments.
    Result<bool> moveAssignments(data::Cursor& table, data::Cursor& residents,
                                 const ResidentRows& group, std::optional<AssignmentLinks>* links);
    // Specific positions: whether a record moves (then positions_ is on its replacement),
    // the residents who may have one, and the short codes the moved records of residents
    // (or of payers) will name.
    Result<bool> locateReplacement(data::Cursor& table);
    Result<std::unordered_set<std::string>> residentsWithCopiedPosition();
    Result<std::vector<std::string>> specificPositionNames(bool payers);
    // Moves one specific position that refers to a copied position; `inPlace` counts those
    // re-pointed in place. `resident` ("(BNR) KBZ") for a resident-specific one: the log warns
    // when the copy's grade is not the resident's.
    Status moveSpecificPosition(data::Cursor& table, data::MemTable& successors, int& inPlace,
                                const std::string& resident = {});
    Status writeSuccessors(data::Cursor& table, data::MemTable& successors, std::int64_t& marker,
                           int& count);

    CopyEnvironment& env_;
    CopyRequest req_;
    std::optional<std::vector<StayToEnd>> plannedStays_;
    std::string sourceDir_, targetDir_;
    std::int32_t keyDay_ = 0;
    std::string dayBeforeKeyDate_;
    std::int64_t newNumber_ = -1;  // INTNR of the new service type
    data::MemTable options_{"MT1"}, links_{"MT2"}, positions_{"MT3"}, prices_{"MT4"},
        formulas_{"MT5"}, accounts_{"MT6"};
};

}  // namespace kelmora::billing
