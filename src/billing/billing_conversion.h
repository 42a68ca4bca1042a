#pragma once
// The billing-scheme conversion of one client: for every marked service type of the list,
// a copy under the prefixed short name with its options, billing positions per care grade,
// prices, formulas and account assignments, and every reference of residents, stays and
// payers moved to the copies from the key date on. Each service type is copied by a
// ServiceTypeCopy (one per service type); this class drives them, frames the run in the log
// and reports progress.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "billing/service_type_list.h"
#include "care/stay_cache.h"
#include "core/feedback.h"
#include "core/line_log.h"
#include "core/result.h"
#include "data/session.h"

namespace kelmora::billing {

struct BillingOptions {
    std::string prefix = "PG_";
    bool keepTexts = true;    // "Texte beibehalten": copies keep names and invoice texts
    bool adjustTexts = true;  // "Texte automatisch anpassen": text adjustment after each copy
};

// What the whole run shares between the copies of its service types.
struct BillingRunState {
    std::int64_t firstNewPosition = -1;               // ABR_BERPOS.DB
    std::int64_t firstNewResidentPosition = -1;       // ABR_BTR_BERPOS.DB
    std::int64_t firstNewPayerPosition = -1;          // ABR_KSTPF_BERPOS.DB
    std::int64_t firstNewAccount = -1;                // ABR_KONTIERUNG.DB
    std::unordered_set<std::int64_t> residentsMoved;  // residents whose assignments moved
    std::unordered_set<std::string> refusedCodes;     // KBZ of the copies refused so far
    struct NewStay {
        std::int64_t number;  // INTNR in GP_EAZeiten.DB, or in GP_BTRStamm.DB when inMaster
        int resident = 0;     // position in movableResidents, whose caption the log names
        bool inMaster = false;
    };
    std::vector<NewStay> newStays;  // stays written by the run, or given new codes in place
    // The grade ("G1".."G5") each resident holds on the key date, for residents who hold one.
    std::unordered_map<std::int64_t, std::string> residentGrades;
    // Records re-pointed in place because they begin on the key date, one log line each.
    std::vector<std::string> inPlace;
    // The residents whose references a copy may move: not blocked and present on the key
    // date, as INTNR and row of the resident table, in its key order, and their position in
    // that order by INTNR. Found by the first copy that needs them; no step changes what
    // decides it (the block, the stays' dates).
    struct MovableResidents {
        struct Resident {
            std::string intnr;
            int row = 0;
            std::string caption;  // "(BNR) KBZ" for the log, once a step needed it
        };
        std::vector<Resident> rows;
        // The first position by number, -1 for none, and from each position the next one with
        // the same number (a damaged master may repeat one), -1 for none: the master numbers
        // its residents from 1, so that a table of them is small and looked up without
        // hashing. Empty when the numbers are too sparse for one; then `positions` answers,
        // which is empty otherwise.
        std::vector<int> firstByNumber;
        std::vector<int> nextSame;
        std::unordered_multimap<std::string, int> positions;
        // Indexes the rows: by number where they allow it, else by text.
        void index();
        // The positions of the residents with this INTNR, ascending.
        std::vector<int> positionsOf(const std::string& intnr) const;
        // The number `intnr` stands for in firstByNumber, or -1.
        static std::int64_t tableNumber(const std::string& intnr);
    };
    std::optional<MovableResidents> movableResidents;
};

struct BillingRunResult {
    int converted = 0;  // service types copied
    int refused = 0;    // service types whose copy was refused
    std::size_t residents = 0;
    std::vector<std::string> inPlace;  // log lines of the records re-pointed in place
};

class BillingConversion {
  public:
    // clientDir: program directory + client; keyDate and today: "dd.MM.yyyy".
    BillingConversion(data::Session& session, std::string clientDir, std::string client,
                      std::string keyDate, std::string today, BillingOptions options);

    // Checks, writing nothing, what the run needs: every table it reads or writes with every
    // field it uses by name, and the files of the tables it writes writable. A German
    // message naming the file or field when something is missing.
    Status checkBeforeRun(const ServiceTypeList& list);

    // Runs over the marked rows of `list`. Returns the engine's error that stopped the run
    // (already shown through the feedback).
    Result<BillingRunResult> run(ServiceTypeList& list, LineLog& log, Feedback& feedback);

    care::StayCache& stays() { return stays_; }

  private:
    data::Session& session_;
    std::string clientDir_, client_, keyDate_, today_;
    BillingOptions options_;
    care::StayCache stays_;
};

}  // namespace kelmora::billing
