// The references that follow a copied service type from the key date on: the residents'
// assignments and absences, and the resident- and payer-specific billing positions (the
// stays' standard codes are in stay_codes.cpp). A record valid on the key date ends the day
// before it; its successor, a copy with the new references, runs from the key date: an
// assignment or absence to the old record's end (a hospital stay that ends on 08.01.2017
// must not become one for life), a specific position to 31.12.3000.

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "billing/copy_support.h"
#include "billing/law_check.h"
#include "billing/position_grades.h"
#include "billing/service_type_copy.h"
#include "billing/text_adjustment.h"
#include "care/grade_mapping.h"
#include "data/catalogue.h"

namespace kelmora::billing {

using paradox::Value;
namespace tables = data::tables;

// This is rechecked on every visited row because earlier moves change rows. An in-place move
// replaces LstKBZ, and a successor's source gets a BIS before the key date, so neither moves
// again.
bool ServiceTypeCopy::assignmentMoves(data::Cursor& table) const {
    return validOnKeyDate(table.value("VON").value(), table.value("BIS").value()) &&
           table.text("LstKBZ").value() == req_.kbz;
}

// Answers without writing whether changeAssignments would move anything: true at the first movable
// resident's row that holds the old short name and is valid on the key date. It returns false if
// the residents table or the chosen table is missing.
Result<bool> ServiceTypeCopy::anyAssignmentMoves(bool absences) {
    const char* file = absences ? tables::kResidentAbsences : tables::kResidentServiceTypes;
    if (!env_.session.exists(targetDir_, tables::kResidents) ||
        !env_.session.exists(targetDir_, file))
        return false;
    KELMORA_ASSIGN_OR_RETURN(auto table, openTarget(file));
    KELMORA_ASSIGN_OR_RETURN(const auto groups,
                             rowsOfMovableResidents(*table, "BNR", "LstKBZ", req_.kbz));
    for (const auto& group : groups)
        for (int row : group.rows) {
            table->gotoBookmark({row});
            if (assignmentMoves(*table)) return true;
        }
    return false;
}

// Logs its start and end even when the tables are missing. The links to assignments are looked up
// at most once and shared by every pass.
Status ServiceTypeCopy::changeAssignments(bool absences) {
    const std::string& oldKz = req_.kbz;
    const std::string& newKz = req_.newKbz;
    const std::string range = absences ? "Umstellung Absetzungen der Leistungsarten \""
                                       : "Umstellung Zuordnung der Leistungsarten \"";
    const char* file = absences ? tables::kResidentAbsences : tables::kResidentServiceTypes;
    env_.log.write(range + oldKz + "\" auf \"" + newKz + "\" beginnt.");
    if (env_.session.exists(targetDir_, tables::kResidents) &&
        env_.session.exists(targetDir_, file)) {
        KELMORA_ASSIGN_OR_RETURN(auto table, openTarget(file));
        std::optional<AssignmentLinks> links;  // found when the first absence needs one
        // Only rows of the old short name can move: found through the table's value map,
        // visited resident by resident in the residents table's order. Successors join at the
        // table's end; should one be filed between rows (a table keyed otherwise), the rows
        // are found again: moved records no longer hold the old name on the key date.
        for (bool rowsStayed = false; !rowsStayed;) {
            KELMORA_ASSIGN_OR_RETURN(const auto groups,
                                     rowsOfMovableResidents(*table, "BNR", "LstKBZ", oldKz));
            // The loop ends when no rows with the old name are left. A pass in which nothing moves
            // also ends it, since it appends no successor and reports rowsStayed.
            if (groups.empty()) break;
            KELMORA_ASSIGN_OR_RETURN(auto residents, openMovableResidents());
            rowsStayed = true;
            for (const auto& group : groups) {
                KELMORA_ASSIGN_OR_RETURN(rowsStayed, moveAssignments(*table, *residents, group,
                                                                     absences ? &links : nullptr));
                // A successor filed away from the table's end may shift the row numbers that later
                // groups hold. So the pass stops here and the rows are found again.
                if (!rowsStayed) break;
            }
        }
    }
    env_.log.write(range + oldKz + "\" auf \"" + newKz + "\" abgeschlossen.");
    return Status::ok();
}

// Maps each resident (the assignments' BNR) to the INTNR of its assignment with the new short
// name. Rows come in ascending order and emplace keeps an existing key, so a resident's first such
// assignment wins. Only assignments already filed are seen; an absence without one gets an empty
// link.
Result<ServiceTypeCopy::AssignmentLinks> ServiceTypeCopy::assignmentLinks() {
    AssignmentLinks links;
    KELMORA_ASSIGN_OR_RETURN(auto assignments, openTarget(tables::kResidentServiceTypes));
    KELMORA_ASSIGN_OR_RETURN(const auto rows, rowsWithValue(*assignments, {"LstKBZ"}, req_.newKbz));
    for (int row : rows) {  // ascending: the first of a resident's in key order stays
        assignments->gotoBookmark({row});
        if (assignments->text("LstKBZ").value() != req_.newKbz) continue;
        links.emplace(assignments->text("BNR").value(), assignments->text("INTNR").value());
    }
    return links;
}

// Moves one resident's rows and reports whether each appended successor became the table's last
// record. Successors are appended only after the rows are walked, so they cannot shift bookmarks
// still to visit. With a key date of 01.01.2017, a row 01.03.2016–08.01.2017 ends 31.12.2016 and
// its successor runs 01.01.2017–08.01.2017.
Result<bool> ServiceTypeCopy::moveAssignments(data::Cursor& table, data::Cursor& residents,
                                              const ResidentRows& group,
                                              std::optional<AssignmentLinks>* links) {
    const bool absences = links != nullptr;
    const std::string& oldKz = req_.kbz;
    const std::string& newKz = req_.newKbz;
    const auto& resident =
        env_.run.movableResidents->rows[static_cast<std::size_t>(group.resident)];
    // The cursor must stand on this resident. The caption is read from here, and after the moves
    // so is the INTNR added to residentsMoved.
    residents.gotoBookmark({resident.row});
    // The absence belongs to the resident's assignment of the new service type.
    auto assignmentLink = [&]() -> Result<std::string> {
        if (!*links) {
            KELMORA_ASSIGN_OR_RETURN(auto found, assignmentLinks());
            *links = std::move(found);
        }
        const auto link = (*links)->find(resident.intnr);
        return link == (*links)->end() ? std::string() : link->second;
    };
    const std::string& who = movableCaption(group.resident, residents);
    std::vector<std::vector<Value>> successors;
    bool done = false;
    for (int row : group.rows) {
        table.gotoBookmark({row});
        if (!assignmentMoves(table)) continue;
        done = true;
        // A successor here would leave a predecessor that ends the day before it starts. So a row
        // that starts on the key date is changed itself and noted instead.
        if (beginsOnKeyDate(table.value("VON").value())) {
            KELMORA_RETURN_IF_ERROR(table.edit());
            KELMORA_RETURN_IF_ERROR(table.set("LstArtNr", Value(newNumber_)));
            KELMORA_RETURN_IF_ERROR(table.setText("LstKBZ", newKz));
            KELMORA_RETURN_IF_ERROR(table.setText("LstName", req_.newName));
            if (absences) {
                KELMORA_ASSIGN_OR_RETURN(const std::string link, assignmentLink());
                KELMORA_RETURN_IF_ERROR(table.setText("INT1", link));
            }
            KELMORA_RETURN_IF_ERROR(table.post());
            noteInPlace(std::string(absences ? "Absetzung" : "Zuordnung") + " der Leistungsart \"" +
                        oldKz + "\" ab " + table.text("VON").value() +
                        " beginnt am Stichtag und wurde "
                        "selbst auf \"" +
                        newKz + "\" umgestellt (kein Nachfolger): " + who);
            continue;
        }
        // The successor: a copy with the new service type from the key date; it keeps the old
        // record's BIS, which is on or after the key date. The table numbers it when filed.
        KELMORA_ASSIGN_OR_RETURN(auto values, table.values());
        auto put = [&](const char* field, Value value) {
            const int f = table.fieldIndex(field);
            // Fields that the table lacks are skipped, so the same code serves both assignments
            // and absences.
            if (f >= 0) values[static_cast<std::size_t>(f)] = std::move(value);
        };
        put("LstArtNr", Value(newNumber_));
        put("LstKBZ", Value(newKz));
        put("LstName", Value(req_.newName));
        put("VON", Value(env_.keyDate));
        if (absences) {
            KELMORA_ASSIGN_OR_RETURN(std::string link, assignmentLink());
            put("INT1", Value(std::move(link)));
        }
        successors.push_back(std::move(values));
        KELMORA_RETURN_IF_ERROR(table.edit());
        KELMORA_RETURN_IF_ERROR(table.setText("BIS", dayBeforeKeyDate()));
        KELMORA_RETURN_IF_ERROR(table.post());
    }
    bool rowsStayed = true;
    for (const auto& values : successors) {
        KELMORA_RETURN_IF_ERROR(appendCopyWithoutFirstField(table, values));
        KELMORA_RETURN_IF_ERROR(table.post());
        // If the table files the successor elsewhere, its bookmark is not the last row and the
        // caller must find the rows again.
        rowsStayed =
            rowsStayed && table.bookmark().row + 1 == static_cast<int>(table.recordCount());
    }
    if (!done) return rowsStayed;
    // Only moved assignments mark the resident in residentsMoved; moved absences do not.
    if (!absences) env_.run.residentsMoved.insert(residents.integer("INTNR").value());
    env_.log.write(std::string(absences ? "Umstellung Absetzung der Leistungsart\""
                                        : "Umstellung Zuordnung der Leistungsart\"") +
                   oldKz + "\" auf \"" + newKz + "\" ist erfolgt für: " + who);
    return rowsStayed;
}

// True when the current record is valid on the key date and its IntBerPosNr is an INTNR among the
// copied positions. positions_ is left on that match, from which the caller reads NewINTNR, LstNr,
// KBZ and PStufe. If the copied positions are not open, the result is false.
Result<bool> ServiceTypeCopy::locateReplacement(data::Cursor& table) {
    if (!validOnKeyDate(table.value("VON").value(), table.value("BIS").value())) return false;
    if (!positions_.isOpen()) return false;
    return positions_.locate("INTNR", {Value(table.integer("IntBerPosNr").value())});
}

// An empty `resident` marks a payer-specific position and skips the grade check. The caller's
// overall count arrives as inPlace: in-place changes add to it here, and successors add when
// writeSuccessors files them.
Status ServiceTypeCopy::moveSpecificPosition(data::Cursor& table, data::MemTable& successors,
                                             int& inPlace, const std::string& resident) {
    KELMORA_ASSIGN_OR_RETURN(const bool found, locateReplacement(table));
    if (!found) return Status::ok();
    if (!resident.empty()) {
        // The copy's grade follows the position's care level; the resident may hold another.
        const std::string copyGrade = gradeForPositionLevel(positions_.text("PStufe").value());
        auto held = env_.run.residentGrades.find(table.integer("IntBTRNr").value());
        if (care::isCareGrade(copyGrade) && held != env_.run.residentGrades.end() &&
            held->second != copyGrade)
            env_.log.write(gradeMismatchLine(resident, positions_.text("KBZ").value(), copyGrade,
                                             held->second));
    }
    if (beginsOnKeyDate(table.value("VON").value())) {
        // The successor's name is adjusted with the copies' texts; this record is not new.
        std::string name = positions_.text("KBZ").value();
        if (env_.options.adjustTexts && req_.withPositions) name = adjustCareLevelWording(name);
        KELMORA_RETURN_IF_ERROR(table.edit());
        KELMORA_RETURN_IF_ERROR(
            table.set("IntBerPosNr", Value(positions_.integer("NewINTNR").value())));
        KELMORA_RETURN_IF_ERROR(table.setText("BerPosNr", positions_.text("LstNr").value()));
        KELMORA_RETURN_IF_ERROR(table.setText("BerPosName", name));
        KELMORA_RETURN_IF_ERROR(table.setText("Kuerzel", "KMV"));
        KELMORA_RETURN_IF_ERROR(table.post());
        ++inPlace;
        noteInPlace(
            std::string(table.fieldIndex("IntBTRNr") >= 0 ? "Betreuten" : "Kostenpflichtigen") +
            "spezifische Berechnungsposition #" + table.text("INTNR").value() + " ab " +
            table.text("VON").value() + " beginnt am Stichtag und wurde selbst auf \"" + name +
            "\" umgestellt (kein Nachfolger).");
        return Status::ok();
    }
    // Otherwise a successor is queued in memory, pointing to the copy's NewINTNR from the key date
    // until 31.12.3000, and this record ends the day before the key date.
    KELMORA_ASSIGN_OR_RETURN(auto values, table.values());
    successors.append();
    KELMORA_RETURN_IF_ERROR(successors.copyRecord(values));
    KELMORA_RETURN_IF_ERROR(
        successors.set("IntBerPosNr", Value(positions_.integer("NewINTNR").value())));
    KELMORA_RETURN_IF_ERROR(successors.setText("BerPosNr", positions_.text("LstNr").value()));
    KELMORA_RETURN_IF_ERROR(successors.setText("BerPosName", positions_.text("KBZ").value()));
    KELMORA_RETURN_IF_ERROR(successors.setText("Kuerzel", "KMV"));
    KELMORA_RETURN_IF_ERROR(successors.setText("VON", env_.keyDate));
    KELMORA_RETURN_IF_ERROR(successors.setText("BIS", "31.12.3000"));
    KELMORA_RETURN_IF_ERROR(successors.post());
    KELMORA_RETURN_IF_ERROR(table.edit());
    KELMORA_RETURN_IF_ERROR(table.setText("BIS", dayBeforeKeyDate()));
    return table.post();
}

// Each in-place change is both logged and kept in env_.run.inPlace.
void ServiceTypeCopy::noteInPlace(const std::string& line) {
    env_.log.write(line);
    env_.run.inPlace.push_back(line);
}

// Files each queued successor that has a non-empty INTNR. marker takes the INTNR of the first
// record filed only while it is still negative, so across repeated calls it keeps the earliest new
// record. count grows by one per record filed.
Status ServiceTypeCopy::writeSuccessors(data::Cursor& table, data::MemTable& successors,
                                        std::int64_t& marker, int& count) {
    for (successors.first(); !successors.eof(); successors.next()) {
        if (successors.text("INTNR").value().empty()) continue;
        KELMORA_RETURN_IF_ERROR(appendCopyWithoutFirstField(table, currentValues(successors)));
        KELMORA_RETURN_IF_ERROR(table.post());
        if (marker < 0) marker = table.integer("INTNR").value();
        ++count;
    }
    return Status::ok();
}

// The union, over every copied position, of the residents whose specific positions name it. It is
// empty if a table is missing or the copied positions are not open. Residents that are not movable
// stay in the set; forEachMovableResident skips them.
Result<std::unordered_set<std::string>> ServiceTypeCopy::residentsWithCopiedPosition() {
    // Only residents with a position that refers to a copied billing position can change.
    std::unordered_set<std::string> candidates;
    if (!env_.session.exists(targetDir_, tables::kResidents) ||
        !env_.session.exists(targetDir_, tables::kResidentPositions) || !positions_.isOpen())
        return candidates;
    for (positions_.first(); !positions_.eof(); positions_.next()) {
        const std::string number = positions_.text("INTNR").value();
        if (number.empty()) continue;
        KELMORA_ASSIGN_OR_RETURN(auto naming, residentsNaming(tables::kResidentPositions,
                                                              "IntBTRNr", {"IntBerPosNr"}, number));
        candidates.merge(naming);
    }
    return candidates;
}

// Each candidate's positions are opened filtered to that resident, and successors goes through
// refill before the scan. Queued successors are filed after the scan, so the scan never meets
// them. The logged count covers in-place changes and filed successors.
Status ServiceTypeCopy::changeResidentPositions() {
    env_.log.write("Umstellung Zuordnung \"betreutenspezifische Berechnungspositionen\" beginnt.");
    int count = 0;
    KELMORA_ASSIGN_OR_RETURN(const auto candidates, residentsWithCopiedPosition());
    data::MemTable successors("MT12");
    if (Status visited = forEachMovableResident(
            candidates,
            [&](data::Cursor& residents, const std::string& intnr, int position) -> Status {
                KELMORA_ASSIGN_OR_RETURN(
                    auto table, openTarget(tables::kResidentPositions, "IntBTRNr = " + intnr));
                KELMORA_RETURN_IF_ERROR(refill(successors, *table));
                const std::string& who = movableCaption(position, residents);
                for (table->first(); !table->eof(); table->next())
                    KELMORA_RETURN_IF_ERROR(moveSpecificPosition(*table, successors, count, who));
                return writeSuccessors(*table, successors, env_.run.firstNewResidentPosition,
                                       count);
            });
        !visited.isOk())
        return visited;
    env_.log.write(std::to_string(count) +
                   " \"betreutenspezifische Berechnungspositionen\" übernommen.");
    return Status::ok();
}

// Lists the copy's KBZ for each record that would be replaced, without writing anything. For
// payers every payer-specific position is checked; for residents only movable candidates'
// positions are. Repeated names are kept, one per record.
Result<std::vector<std::string>> ServiceTypeCopy::specificPositionNames(bool payers) {
    std::vector<std::string> names;
    if (payers) {
        if (!env_.session.exists(targetDir_, tables::kPayerPositions)) return names;
        KELMORA_ASSIGN_OR_RETURN(auto table, openTarget(tables::kPayerPositions));
        for (table->first(); !table->eof(); table->next()) {
            KELMORA_ASSIGN_OR_RETURN(const bool found, locateReplacement(*table));
            if (found) names.push_back(positions_.text("KBZ").value());
        }
        return names;
    }
    KELMORA_ASSIGN_OR_RETURN(const auto candidates, residentsWithCopiedPosition());
    if (Status visited = forEachMovableResident(
            candidates,
            [&](data::Cursor&, const std::string& intnr, int) -> Status {
                KELMORA_ASSIGN_OR_RETURN(
                    auto table, openTarget(tables::kResidentPositions, "IntBTRNr = " + intnr));
                for (table->first(); !table->eof(); table->next()) {
                    KELMORA_ASSIGN_OR_RETURN(const bool found, locateReplacement(*table));
                    if (found) names.push_back(positions_.text("KBZ").value());
                }
                return Status::ok();
            });
        !visited.isOk())
        return visited;
    return names;
}

// The payer table is scanned whole in one pass, and its successors are filed after the scan. The
// start and the count are logged even when the table is missing.
Status ServiceTypeCopy::changePayerPositions() {
    env_.log.write("Übernahme \"kostenpflichtigenspezifische Berechnungspositionen\" beginnt.");
    int count = 0;
    if (env_.session.exists(targetDir_, tables::kPayerPositions)) {
        KELMORA_ASSIGN_OR_RETURN(auto table, openTarget(tables::kPayerPositions));
        data::MemTable successors("MT12");
        KELMORA_RETURN_IF_ERROR(refill(successors, *table));
        for (table->first(); !table->eof(); table->next())
            KELMORA_RETURN_IF_ERROR(moveSpecificPosition(*table, successors, count));
        KELMORA_RETURN_IF_ERROR(
            writeSuccessors(*table, successors, env_.run.firstNewPayerPosition, count));
    }
    env_.log.write(std::to_string(count) +
                   " \"kostenpflichtigenspezifische Berechnungspositionen\" übernommen.");
    return Status::ok();
}

}  // namespace kelmora::billing
