// The residents whose references a copy moves: not blocked and present on the key date,
// listed once per run in the residents table's order, and found from a table's rows by the
// number those rows name.

#include <algorithm>
#include <charconv>

#include "billing/copy_support.h"
#include "billing/service_type_copy.h"
#include "data/catalogue.h"

namespace kelmora::billing {

namespace tables = data::tables;

// Collects the resident field of every row in `file` whose listed fields hold `value`. It is a
// set, so a resident named by several rows appears once. A target without that table gives an
// empty set, and a failed open, search or read returns that error.
Result<std::unordered_set<std::string>> ServiceTypeCopy::residentsNaming(
    const char* file, const std::string& residentField, const std::vector<std::string>& fields,
    const std::string& value) {
    std::unordered_set<std::string> residents;
    if (!env_.session.exists(targetDir_, file)) return residents;
    KELMORA_ASSIGN_OR_RETURN(auto table, openTarget(file));
    KELMORA_ASSIGN_OR_RETURN(auto rows, rowsWithValue(*table, fields, value));
    for (int row : rows) {
        table->gotoBookmark({row});
        KELMORA_ASSIGN_OR_RETURN(std::string resident, table->text(residentField));
        residents.insert(std::move(resident));
    }
    return residents;
}

// The movable list is built on the first call in a run and cached in env_.run; later calls only
// reopen the filtered cursor. Each entry keeps the INTNR, the cursor's bookmark row and an empty
// caption, in cursor order, so list positions follow the residents table.
Result<std::unique_ptr<data::Cursor>> ServiceTypeCopy::openMovableResidents() {
    KELMORA_ASSIGN_OR_RETURN(auto residents, openTarget(tables::kResidents, "not GESPERRT"));
    auto& movable = env_.run.movableResidents;
    if (!movable) {
        movable.emplace();
        for (residents->first(); !residents->eof(); residents->next()) {
            std::string intnr = residents->text("INTNR").value();
            if (env_.stays.presentOn(intnr, keyDay_))
                movable->rows.push_back({std::move(intnr), residents->bookmark().row, {}});
        }
        movable->rows.shrink_to_fit();
        movable->index();
    }
    return residents;
}

// Accepts only a canonical non-negative decimal. "42" gives 42, while "042" (parses as 42 but
// prints back as "42"), "42a", "-1" and a value past the int64 range all give -1.
std::int64_t BillingRunState::MovableResidents::tableNumber(const std::string& intnr) {
    // Only the canonical text of a number, as the master's number fields give it.
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(intnr.data(), intnr.data() + intnr.size(), n);
    if (error != std::errc() || end != intnr.data() + intnr.size() || n < 0 ||
        std::to_string(n) != intnr)
        return -1;
    return n;
}

// Chooses one of two lookups. If every INTNR is canonical and the highest is below 4 × rows + 1024
// (100 rows allow up to 1423), firstByNumber maps a number to its first position and nextSame
// chains the rest. Otherwise positions maps the text to each position. The first non-canonical
// text stops the scan, so numbers stays short and the map is used.
void BillingRunState::MovableResidents::index() {
    firstByNumber.clear();
    nextSame.clear();
    positions.clear();
    std::vector<std::int64_t> numbers;
    numbers.reserve(rows.size());
    std::int64_t highest = -1;
    for (const auto& resident : rows) {
        const std::int64_t n = tableNumber(resident.intnr);
        if (n < 0) break;
        numbers.push_back(n);
        highest = std::max(highest, n);
    }
    if (numbers.size() == rows.size() &&
        highest < static_cast<std::int64_t>(4 * rows.size() + 1024)) {
        firstByNumber.assign(static_cast<std::size_t>(highest + 1), -1);
        nextSame.assign(rows.size(), -1);
        // Walking backwards makes each chain ascending: positions 2 and 5 with number 7 give
        // firstByNumber[7] = 2 and nextSame[2] = 5.
        for (std::size_t at = numbers.size(); at-- > 0;) {
            int& first = firstByNumber[static_cast<std::size_t>(numbers[at])];
            nextSame[at] = first;
            first = static_cast<int>(at);
        }
        return;
    }
    for (std::size_t at = 0; at < rows.size(); ++at)
        positions.emplace(rows[at].intnr, static_cast<int>(at));
}

std::vector<int> BillingRunState::MovableResidents::positionsOf(const std::string& intnr) const {
    std::vector<int> found;
    // In array mode, a text that is not canonical or lies beyond the array finds nothing.
    if (!firstByNumber.empty()) {
        const std::int64_t n = tableNumber(intnr);
        if (n < 0 || n >= static_cast<std::int64_t>(firstByNumber.size())) return found;
        for (int at = firstByNumber[static_cast<std::size_t>(n)]; at >= 0;
             at = nextSame[static_cast<std::size_t>(at)])
            found.push_back(at);
        return found;
    }
    const auto [first, last] = positions.equal_range(intnr);
    for (auto at = first; at != last; ++at) found.push_back(at->second);
    // The map's order is unspecified; sorting gives the same ascending result the chains give.
    std::sort(found.begin(), found.end());
    return found;
}

// Builds "(BNR) KBZ" on first request and keeps it in the cached entry. The caller must have put
// `residents` on this resident's row, because the fields are read wherever the cursor stands.
const std::string& ServiceTypeCopy::movableCaption(int position, const data::Cursor& residents) {
    auto& resident = env_.run.movableResidents->rows[static_cast<std::size_t>(position)];
    if (resident.caption.empty()) {
        // "(BNR) KBZ", built by appending to a fresh string: GCC's -Wrestrict misreads a chain
        // of + (and appends to a member) here.
        std::string caption = "(";
        caption += residents.text("BNR").value();
        caption += ") ";
        caption += residents.text("KBZ").value();
        resident.caption = std::move(caption);
    }
    return resident.caption;
}

// Returns the first list position of the resident named by the current row's field, or -1 if that
// resident is not movable. In array mode an integer field indexes firstByNumber directly; other
// values go through positionsOf. The list must already be built.
int ServiceTypeCopy::movablePosition(const data::Cursor& table, const std::string& field) const {
    const auto& movable = *env_.run.movableResidents;
    if (!movable.firstByNumber.empty()) {
        auto value = table.value(field);
        if (value.isOk() && value.value().is<std::int64_t>()) {
            const std::int64_t n = value.value().as<std::int64_t>();
            return n >= 0 && n < static_cast<std::int64_t>(movable.firstByNumber.size())
                       ? movable.firstByNumber[static_cast<std::size_t>(n)]
                       : -1;
        }
    }
    auto text = table.text(field);
    if (!text.isOk()) return -1;
    const std::vector<int> found = movable.positionsOf(text.value());
    return found.empty() ? -1 : found.front();
}

// Candidates that are not movable are skipped. An INTNR listed twice in the residents table is
// visited at both positions. Each visit gets the cursor on the resident's row, and the first
// failing visit ends the walk.
Status ServiceTypeCopy::forEachMovableResident(const std::unordered_set<std::string>& candidates,
                                               const ResidentVisit& visit) {
    if (candidates.empty()) return Status::ok();
    KELMORA_ASSIGN_OR_RETURN(auto residents, openMovableResidents());
    const auto& movable = *env_.run.movableResidents;
    // The candidates are usually few against all residents: found by number, visited in the
    // resident table's order.
    std::vector<int> visits;
    visits.reserve(std::min(candidates.size(), movable.rows.size()));
    for (const auto& candidate : candidates)
        for (int at : movable.positionsOf(candidate)) visits.push_back(at);
    std::sort(visits.begin(), visits.end());
    for (int at : visits) {
        const auto& resident = movable.rows[static_cast<std::size_t>(at)];
        residents->gotoBookmark({resident.row});
        KELMORA_RETURN_IF_ERROR(visit(*residents, resident.intnr, at));
    }
    return Status::ok();
}

// Groups the rows holding `value` by their resident and drops rows of residents who are not
// movable. Sorting the (position, row) pairs orders the groups by the residents table and the rows
// ascending within each group.
Result<std::vector<ServiceTypeCopy::ResidentRows>> ServiceTypeCopy::rowsOfMovableResidents(
    data::Cursor& table, const std::string& residentField, const std::string& field,
    const std::string& value) {
    std::vector<ResidentRows> groups;
    KELMORA_ASSIGN_OR_RETURN(const auto rows, rowsWithValue(table, {field}, value));
    if (rows.empty()) return groups;
    // movablePosition dereferences the cached list, so the list is built here if no earlier call
    // built it.
    if (!env_.run.movableResidents) KELMORA_RETURN_IF_ERROR(openMovableResidents().status());
    // (position of the resident, row): a resident the master repeats is visited at its first.
    std::vector<std::pair<int, int>> visits;
    visits.reserve(rows.size());
    for (int row : rows) {
        table.gotoBookmark({row});
        const int at = movablePosition(table, residentField);
        if (at >= 0) visits.emplace_back(at, row);
    }
    std::sort(visits.begin(), visits.end());
    for (const auto& [at, row] : visits) {
        if (groups.empty() || groups.back().resident != at) groups.push_back({at, {}});
        groups.back().rows.push_back(row);
    }
    return groups;
}

}  // namespace kelmora::billing
