#pragma once
// The residents' care-level conversion of one client: the resident overview (who is listed,
// with which care level, EAK flag, proposed grade and mark), the selection operations a user
// applies to it, and the run that closes each marked resident's care level the day before
// the key date and writes the care grade from the key date on.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "care/care_facts.h"
#include "care/law_check.h"
#include "care/stay_cache.h"
#include "core/feedback.h"
#include "core/line_log.h"
#include "core/result.h"
#include "data/mem_table.h"
#include "data/session.h"
#include "data/table_needs.h"

namespace kelmora::care {

class CareLevelConversion {
  public:
    // keyDate: "dd.MM.yyyy".
    CareLevelConversion(data::Session& session, std::string clientDir, std::string keyDate);

    // Loads the overview MT1 (in the order station short name, resident short name). A
    // missing table leaves its part blank; without residents the overview is empty.
    // The overview as `loaded` holds it, marks and chosen grades included: the overview of
    // another conversion that loadOverview() filled from the same tables (a preview's copy of
    // the client is not read twice). The residents' stays and the law's inputs are read here.
    Status adoptOverview(const data::MemTable& loaded);
    Status loadOverview();
    data::MemTable& overview() { return overview_; }
    const data::MemTable& overview() const { return overview_; }
    StayCache& stays() { return stays_; }

    // Care level of a resident on a day: "0".."3H", "unbest.", or "P" + grade ("PG3") for
    // a resident who already holds a grade; empty when the care-level table is missing.
    // When several records are valid on the day, the one that began last decides (ties: the
    // last in key order); a valid grade record decides over any care level.
    std::string careLevelOn(std::int64_t resident, const std::string& day);
    // The same, but a failing query (a field missing, a damaged table) is the engine's error
    // instead of an empty level.
    Result<std::string> queryCareLevel(std::int64_t resident, const std::string& day);
    std::string stationShortName(const std::string& station);
    bool eak(const std::string& resident);

    // Selection menu. Marks follow grades: a row without a grade (no valid care level, or a
    // stored value the mapping does not know, and no grade chosen) is never marked.
    void selectAll();
    void selectNone();
    void invertSelection();
    // The user's edits of one row (position in the overview's order). Marking a row without
    // a grade is refused (false, nothing changes); choosing a grade (only "G1".."G5") for a
    // row that had none marks it.
    bool setMarked(int position, bool marked);
    bool chooseGrade(int position, const std::string& grade);
    // The residents the run will give a grade: marked rows with a grade.
    int residentsToConvert() const;
    // Rows without a valid care level on the key date ("unbest.", a value the mapping does not
    // know, a blank level) are drawn in red and bold; their hint says why.
    bool rowUndetermined(int position) const;
    // A note for the user on a row of the overview as it stands now ("" when there is
    // none): why a row has no valid level, where the law's grade differs from the grade the
    // run will write, doubtful records (see law_check.h).
    std::string rowHint(int position) const;

    // The "Prüfliste zur Umstellung": general notes, the residents of the overview to look at
    // (the law's grade beside the one chosen now, doubtful records) and every resident left
    // out of the overview or not marked, with the reason; closing counts.
    Result<std::vector<std::string>> lawCheckLines(const std::string& client);
    // Per row of the overview, whether the grade the run will write differs from the law's
    // (the Prüfliste's finding); reads the care-level records once.
    Result<std::vector<bool>> rowsDifferingFromLaw();

    // Checks, writing nothing, what the run needs: the resident and care-level tables with
    // every field it uses, and the care-level table's files writable. A German message naming
    // the file or field when something is missing.
    Status checkBeforeRun();

    // Runs the conversion over the overview. Returns the number of residents converted, or
    // the engine's error that stopped the run (shown to the user already).
    Result<int> run(LineLog& log, Feedback& feedback, const std::string& today);
    // What the last run did beyond closing and adding records, one log line each: a care
    // level that began on the key date and became the grade record itself, a grade written
    // for a resident without a level. The preview shows them.
    const std::vector<std::string>& runNotes() const { return notes_; }

  private:
    // Opens the client's tables and an empty overview; reads the stays and the law's inputs.
    Status openSources();
    // The care-level records of a resident valid on a day.
    struct ValidRecord {
        data::Cursor::Bookmark bookmark;
        std::optional<std::int32_t> von;
    };
    struct ValidRecords {
        std::string level;        // of the record that decides (see careLevelOn); "" if none
        bool holdsGrade = false;  // a grade record is among them
        std::vector<ValidRecord> records;  // all of them, in key order
        int decider = -1;                  // index of the record that decides
    };
    Result<ValidRecords> validRecords(std::int64_t resident, const std::string& day);
    // Every care-level record and EAK flag of the client, read once for the law check.
    Status loadLawInputs();
    const std::vector<LevelRecord>& levelRecordsOf(std::int64_t resident) const;
    EakFlag eakFlagOf(std::int64_t resident) const;
    // The law check's sentences for a resident of the overview.
    std::vector<std::string> residentHints(std::int64_t resident, const std::string& level,
                                           const std::string& proposed,
                                           const std::string& toWrite) const;
    // What the overview shows for them: the level, "P" + grade, or "unbest.".
    static std::string levelCode(const ValidRecords& valid);

    enum class WriteOutcome {
        Written,              // the valid records closed, the grade record added
        ConvertedInPlace,     // the deciding record began on the key date and took the grade
        WrittenWithoutLevel,  // nothing was valid: the grade record alone
        NoGrade
    };
    Result<WriteOutcome> writeGrade(std::int64_t resident, const std::string& grade,
                                    const std::string& today);
    std::string validOnFilter(std::int64_t resident, const std::string& day) const;

    data::Session& session_;
    std::string clientDir_, keyDate_;
    data::MemTable overview_{"MT1"};
    StayCache stays_;
    std::unique_ptr<data::Cursor> residents_, residents2_, careLevels_, stations_;
    std::unordered_set<std::int64_t> converted_;  // residents given a grade in this run
    std::vector<std::string> notes_;
    CareFacts facts_;  // every level record and EAK flag, for the law check
};

// The fields of MT1 in the order the command line lists them.
// The tables the care run reads and writes, with every field it uses by name: checked before
// the run writes anything (see data::checkTableNeeds).
const std::vector<data::TableNeed>& careRunNeeds();
const std::vector<std::string>& overviewListFields();

}  // namespace kelmora::care
