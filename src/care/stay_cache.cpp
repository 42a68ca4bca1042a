/*
 * Loads every resident's stays into a map keyed by resident text and answers presence, entry-date
 * and stay-count questions from it. load clears the map and then reads the residents master (keyed
 * by INTNR) before the stay table (keyed by BNR). Within each resident's vector, master rows
 * therefore come before stay-table rows, each group in cursor order. Every query goes through
 * staysOf, which returns null for a resident without rows, so before load every query answers as
 * for an unknown resident.
 */
#include "care/stay_cache.h"

#include "core/calendar.h"
#include "data/catalogue.h"
#include "paradox/value.h"

namespace kelmora::care {
namespace {

// A missing field, a failed read or a value that is not a date all give nullopt, which Stay then
// holds as an unknown or open day.
std::optional<std::int32_t> dateOf(data::Cursor& c, const char* field) {
    auto v = c.value(field);
    if (!v.isOk() || !v.value().is<paradox::Date>()) return std::nullopt;
    return v.value().as<paradox::Date>().day;
}

// A failed read gives an empty string, so that row is filed under the empty key, which presentOn
// and latestEntryDate never look up.
std::string textOf(data::Cursor& c, const char* field) {
    auto t = c.text(field);
    return t.isOk() ? t.value() : std::string();
}

}  // namespace

Status StayCache::load(data::Session& session, const std::string& clientDir) {
    stays_.clear();
    // Set before any table is read, so loaded() is already true when opening a table returns early
    // with only part of the map filled.
    loaded_ = true;
    struct Source {
        const char* file;
        bool master;
    };
    for (const Source& src :
         {Source{data::tables::kResidents, true}, Source{data::tables::kStays, false}}) {
        // A table absent from the client directory is passed over and is not an error.
        if (!session.exists(clientDir, src.file)) continue;
        KELMORA_ASSIGN_OR_RETURN(auto cursor, session.open(clientDir, src.file));
        for (cursor->first(); !cursor->eof(); cursor->next()) {
            const std::string resident = textOf(*cursor, src.master ? "INTNR" : "BNR");
            // Rows of the same resident append in read order: a resident with one master row and
            // two stay rows ends up with three entries.
            stays_[resident].push_back({dateOf(*cursor, "EDAT"), dateOf(*cursor, "ADAT")});
        }
    }
    return Status::ok();
}

const std::vector<Stay>* StayCache::staysOf(const std::string& resident) const {
    auto it = stays_.find(resident);
    return it == stays_.end() ? nullptr : &it->second;
}

bool StayCache::presentOn(const std::string& resident, const std::string& day) const {
    // An empty or unparseable day answers false instead of matching open-ended stays.
    const auto d = day.empty() ? std::nullopt : parseGermanDate(day);
    return d && presentOn(resident, *d);
}

bool StayCache::presentOn(const std::string& resident, std::int32_t day) const {
    const auto* stays = resident.empty() ? nullptr : staysOf(resident);
    if (!stays) return false;
    // A blank entry counts as open from the start and a blank exit as still open: a stay with
    // entry 100 and no exit covers day 100 and every later day, but not day 99.
    for (const Stay& s : *stays)
        if ((!s.entry || *s.entry <= day) && (!s.exit || *s.exit >= day)) return true;
    return false;
}

std::string StayCache::latestEntryDate(const std::string& resident) const {
    const auto* stays = staysOf(resident);
    // Takes the last stay in load order, which is the last stay-table row when there is one, not
    // the latest entry by date; a blank entry gives an empty string.
    if (resident.empty() || !stays || stays->empty() || !stays->back().entry) return {};
    return germanDate(*stays->back().entry);
}

bool StayCache::hasMoreThanOneStay(const std::string& resident) const {
    const auto* stays = staysOf(resident);
    // Counts rows from both tables, so one master row plus one stay-table row already makes two.
    return stays && stays->size() > 1;
}

}  // namespace kelmora::care
