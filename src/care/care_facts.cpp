/*
 * Collects, per resident, the care-level records and the EAK flag from two tables into one
 * CareFacts value. Its two lookups answer with an empty list or Unrecorded for residents without
 * data. The session overload opens whichever of the two tables exists and hands the cursors to the
 * cursor overload. That overload walks every record of each table unfiltered, and a failed field
 * read ends the whole read with its error.
 */
#include "care/care_facts.h"

#include "core/calendar.h"
#include "data/catalogue.h"

namespace kelmora::care {

const std::vector<LevelRecord>& CareFacts::levelsOf(std::int64_t resident) const {
    // A static empty list, so the returned reference stays valid for residents without records.
    static const std::vector<LevelRecord> none;
    auto found = levels.find(resident);
    return found == levels.end() ? none : found->second;
}

EakFlag CareFacts::eakOf(std::int64_t resident) const {
    auto found = eak.find(resident);
    return found == eak.end() ? EakFlag::Unrecorded : found->second;
}

Result<CareFacts> readCareFacts(data::Cursor* careLevels, data::Cursor* residents2) {
    CareFacts facts;
    if (careLevels) {
        careLevels->setFiltered(false);
        for (careLevels->first(); !careLevels->eof(); careLevels->next()) {
            KELMORA_ASSIGN_OR_RETURN(const auto resident, careLevels->value("BNR"));
            // Records whose BNR is not an integer are skipped. The rest are appended in the
            // cursor's order, which levelOnDay uses to break ties.
            if (!resident.is<std::int64_t>()) continue;
            LevelRecord r;
            KELMORA_ASSIGN_OR_RETURN(r.level, careLevels->text("PSTUFE"));
            KELMORA_ASSIGN_OR_RETURN(const std::string von, careLevels->text("VON"));
            KELMORA_ASSIGN_OR_RETURN(const std::string bis, careLevels->text("BIS"));
            // When parseGermanDate gives no day, the field stays empty: levelOnDay treats a
            // missing VON as already begun and a record without BIS as never valid.
            r.von = parseGermanDate(von);
            r.bis = parseGermanDate(bis);
            facts.levels[resident.as<std::int64_t>()].push_back(std::move(r));
        }
    }
    if (residents2) {
        residents2->setFiltered(false);
        for (residents2->first(); !residents2->eof(); residents2->next()) {
            KELMORA_ASSIGN_OR_RETURN(const auto resident, residents2->value("BNR"));
            // Only the first record of a resident sets the flag, and later records of the same
            // resident are skipped. A Check2 that is not a boolean gives Unrecorded.
            if (!resident.is<std::int64_t>() || facts.eak.count(resident.as<std::int64_t>()))
                continue;
            KELMORA_ASSIGN_OR_RETURN(const auto flag, residents2->value("Check2"));
            facts.eak[resident.as<std::int64_t>()] =
                !flag.is<bool>() ? EakFlag::Unrecorded
                                 : (flag.as<bool>() ? EakFlag::Set : EakFlag::NotSet);
        }
    }
    return facts;
}

Result<CareFacts> readCareFacts(data::Session& session, const std::string& clientDir) {
    // The cursors live until this call returns. A missing table leaves its pointer null, so the
    // cursor overload skips that table.
    std::unique_ptr<data::Cursor> levels, residents2;
    if (session.exists(clientDir, data::tables::kCareLevels)) {
        KELMORA_ASSIGN_OR_RETURN(levels, session.open(clientDir, data::tables::kCareLevels));
    }
    if (session.exists(clientDir, data::tables::kResidents2)) {
        KELMORA_ASSIGN_OR_RETURN(residents2, session.open(clientDir, data::tables::kResidents2));
    }
    return readCareFacts(levels.get(), residents2.get());
}

}  // namespace kelmora::care
