#pragma once
// The residents' care-level conversion of one client, as rules over the client's tables: who
// is listed for it on the key date (with care level, EAK flag and the proposed grade), what
// the law says about each of them, and the run that closes each chosen resident's care level
// the day before the key date and writes the care grade from the key date on. What the user
// sees and edits of it (the overview MT1, the marks, the hints per row) is app::CareOverview.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "care/care_facts.h"
#include "care/grade_mapping.h"
#include "care/law_check.h"
#include "care/stay_cache.h"
#include "core/feedback.h"
#include "core/line_log.h"
#include "core/result.h"
#include "data/session.h"
#include "data/table_needs.h"

namespace kelmora::care {

// A resident the conversion lists: active, present on the key date and without a grade.
struct ListedResident {
    std::int64_t resident = 0;  // INTNR
    std::string number;         // BNR, as the suite shows it
    std::string name, firstName, shortName, birthDate;
    std::string station, stationShortName;
    // "0".."3H", "unbest." (nothing valid on the key date), blank (a valid record without a
    // level), or a value the mapping does not know; "" as well when the care-level table is
    // missing (then eak and proposed mean nothing either).
    std::string level;
    bool eak = false;
    std::string proposed;  // the suite's grade for level and EAK, "" if none
};

// A listed resident as the user has set them up: what the run and the Prüfliste work from.
struct ResidentChoice {
    std::int64_t resident = 0;
    std::string number, name, firstName;
    std::string level, proposed;  // as listed
    std::string grade;            // chosen now, "" if none
    bool marked = false;          // only a resident with a grade is ever converted
    bool converts() const { return marked && isCareGrade(grade); }
};

class CareLevelConversion {
  public:
    // keyDate: "dd.MM.yyyy".
    CareLevelConversion(data::Session& session, std::string clientDir, std::string keyDate);

    // Opens the client's tables and reads the law's inputs. A missing table leaves its part
    // blank. Then lets go of every table but the care levels: what the run, the hints and the
    // level queries need is read. For a caller that knows the listing already (a preview's
    // copy is not listed twice); listResidents() opens by itself.
    Status open();
    // Opens, reads the residents' stays, hands each listed resident to `each` in the resident
    // table's order, and lets go of the tables as open() does.
    Status listResidents(const std::function<Status(ListedResident&&)>& each);
    bool knowsCareLevels() const { return careLevels_ != nullptr; }
    // The residents' stays: read by listResidents() and the Prüfliste; a caller that needs
    // them otherwise loads them (StayCache::load).
    StayCache& stays() { return stays_; }
    const std::string& keyDate() const { return keyDate_; }

    // Care level of a resident on a day: "0".."3H", "unbest.", or "P" + grade ("PG3") for
    // a resident who already holds a grade; empty when the care-level table is missing.
    // When several records are valid on the day, the one that began last decides (ties: the
    // last in key order); a valid grade record decides over any care level.
    std::string careLevelOn(std::int64_t resident, const std::string& day);
    // The same, but a failing query (a field missing, a damaged table) is the engine's error
    // instead of an empty level.
    Result<std::string> queryCareLevel(std::int64_t resident, const std::string& day);

    // The law check's sentences for a listed resident (see law_check.h): where the law's grade
    // differs from `toWrite` (the grade the run will write, "" if none), doubtful records.
    std::vector<std::string> residentHints(std::int64_t resident, const std::string& level,
                                           const std::string& proposed,
                                           const std::string& toWrite) const;
    // The "Prüfliste zur Umstellung": general notes, the listed residents to look at (the
    // law's grade beside the one chosen now, doubtful records) and every resident left out of
    // the list or not marked, with the reason; closing counts. `choices` in the list's order.
    Result<std::vector<std::string>> lawCheckLines(const std::string& client,
                                                   const std::vector<ResidentChoice>& choices);
    // Per choice, whether the grade the run will write differs from the law's (the
    // Prüfliste's finding); reads the care-level records once.
    Result<std::vector<bool>> differingFromLaw(const std::vector<ResidentChoice>& choices);

    // Checks, writing nothing, what the run needs: the resident and care-level tables with
    // every field it uses, and the care-level table's files writable. A German message naming
    // the file or field when something is missing.
    Status checkBeforeRun();

    // Runs the conversion over the choices, in their order, logging each resident. Returns
    // the number of residents converted, or the engine's error that stopped the run (shown to
    // the user already). A resident converted once is not converted again by a later run.
    Result<int> run(const std::vector<ResidentChoice>& choices, LineLog& log, Feedback& feedback,
                    const std::string& today);
    bool converted(std::int64_t resident) const { return converted_.count(resident) != 0; }
    // What the last run did beyond closing and adding records, one log line each: a care
    // level that began on the key date and became the grade record itself, a grade written
    // for a resident without a level. The preview shows them.
    const std::vector<std::string>& runNotes() const { return notes_; }

  private:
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
    // Opens the tables and reads the law inputs (open() without letting go); the resident and
    // station tables only for listing.
    Status openTables(bool forListing);
    // Lets the session go of the tables read only for listing, stays and law inputs; they are
    // read again when a later step (the Prüfliste) needs them.
    void letGoOfReadTables();
    Status walkResidents(const std::function<Status(ListedResident&&)>& each);
    // While listing: a station's short name, a resident's EAK flag.
    std::string stationShortName(const std::string& station);
    bool eak(const std::string& resident);
    // Every care-level record and EAK flag of the client, read once for the law check.
    Status loadLawInputs();
    const std::vector<LevelRecord>& levelRecordsOf(std::int64_t resident) const;
    EakFlag eakFlagOf(std::int64_t resident) const;
    // What the list shows for them: the level, "P" + grade, or "unbest.".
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
    StayCache stays_;
    std::unique_ptr<data::Cursor> residents_, residents2_, careLevels_, stations_;
    std::unordered_set<std::int64_t> converted_;  // residents given a grade in this run
    std::vector<std::string> notes_;
    CareFacts facts_;            // every level record and EAK flag, for the law check
    bool factsCurrent_ = false;  // facts_ read since the tables were opened or last written
};

// The tables the care run reads and writes, with every field it uses by name: checked before
// the run writes anything (see data::checkTableNeeds).
const std::vector<data::TableNeed>& careRunNeeds();

}  // namespace kelmora::care
