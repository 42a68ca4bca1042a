// The references that follow a copied service type from the key date on: the standard
// service codes of open stays (calendar service types), the residents' assignments and
// absences, and the resident- and payer-specific billing positions. A record valid on the
// key date ends the day before it; its successor, a copy with the new references, runs from
// the key date: an assignment or absence to the old record's end (a hospital stay that ends
// on 08.01.2017 must not become one for life), a specific position to 31.12.3000.

#include <unordered_set>

#include "billing/copy_support.h"
#include "billing/service_type_copy.h"
#include "core/local_time.h"
#include "data/catalogue.h"

namespace kelmora::billing {

using paradox::Value;
namespace tables = data::tables;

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

Status ServiceTypeCopy::changeStayCodes() {
    const std::string& oldKz = req_.kbz;
    const std::string& newKz = req_.newKbz;
    const std::string& prefix = env_.options.prefix;
    env_.log.write("Umstellung Standardleistungskürzel \"" + oldKz + "\" auf \"" + newKz +
                   "\" beginnt.");
    if (env_.session.exists(targetDir_, tables::kResidents)) {
        // Only residents whose master record or one of whose stays names the old code can
        // change; the others are passed over without opening their stays.
        KELMORA_ASSIGN_OR_RETURN(auto candidates, residentsNaming(tables::kResidents, "INTNR",
                                                                  {"ANW_Werk", "ANW_SaSo"}, oldKz));
        KELMORA_ASSIGN_OR_RETURN(auto withStays, residentsNaming(tables::kStays, "BNR",
                                                                 {"ANW_Werk", "ANW_SaSo"}, oldKz));
        candidates.merge(withStays);
        KELMORA_ASSIGN_OR_RETURN(auto residents, openTarget(tables::kResidents, "not GESPERRT"));
        const bool haveStays = env_.session.exists(targetDir_, tables::kStays);
        for (residents->first(); !residents->eof(); residents->next()) {
            const std::string intnr = residents->text("INTNR").value();
            if (!candidates.count(intnr)) continue;
            if (!env_.stays.presentOn(intnr, keyDay_)) continue;
            std::unique_ptr<data::Cursor> stays;
            auto openStays = [&]() -> Status {
                if (!haveStays) return Status::ok();
                KELMORA_ASSIGN_OR_RETURN(stays, openTarget(tables::kStays, "BNR=" + intnr));
                return Status::ok();
            };
            std::string werk, saso;
            if (env_.stays.hasMoreThanOneStay(intnr)) {
                KELMORA_RETURN_IF_ERROR(openStays());
                if (!stays) continue;
                stays->last();
                if (stays->eof()) continue;
                werk = stays->text("ANW_Werk").value();
                saso = stays->text("ANW_SaSo").value();
                if ((werk != oldKz && saso != oldKz) || !stays->text("ADAT").value().empty())
                    continue;
                KELMORA_RETURN_IF_ERROR(stays->edit());
                KELMORA_RETURN_IF_ERROR(stays->setText("ADAT", dayBeforeKeyDate()));
                if (stays->text("AusGrund").value().empty())
                    KELMORA_RETURN_IF_ERROR(stays->setText("AusGrund", "PG Umstellung"));
                KELMORA_RETURN_IF_ERROR(stays->post());
            } else {
                werk = residents->text("ANW_Werk").value();
                saso = residents->text("ANW_SaSo").value();
                if (!residents->text("ADAT").value().empty() || (werk != oldKz && saso != oldKz))
                    continue;
                KELMORA_RETURN_IF_ERROR(residents->edit());
                KELMORA_RETURN_IF_ERROR(residents->setText("ADAT", dayBeforeKeyDate()));
                if (residents->text("AusGrund").value().empty())
                    KELMORA_RETURN_IF_ERROR(residents->setText("AusGrund", "PG Umstellung"));
                KELMORA_RETURN_IF_ERROR(residents->post());
                KELMORA_RETURN_IF_ERROR(openStays());
                if (!stays) continue;  // the master's stay stays ended
            }
            stays->append();
            KELMORA_RETURN_IF_ERROR(stays->setText("BNR", intnr));
            KELMORA_RETURN_IF_ERROR(stays->setText("Datum", env_.today));
            KELMORA_RETURN_IF_ERROR(stays->setText("Uhrzeit", localTimeText("%H:%M:%S")));
            KELMORA_RETURN_IF_ERROR(stays->setText("Kuerzel", "KMV"));
            KELMORA_RETURN_IF_ERROR(stays->setText("EDAT", env_.keyDate));
            KELMORA_RETURN_IF_ERROR(stays->setText("EinGrund", "PG Umstellung"));
            KELMORA_RETURN_IF_ERROR(stays->setText("ANW_Werk", prefix + werk));
            KELMORA_RETURN_IF_ERROR(stays->setText("ANW_SaSo", prefix + saso));
            KELMORA_RETURN_IF_ERROR(stays->post());
            env_.log.write("Umstellung \"" + oldKz + "\" auf \"" + newKz + "\" ist erfolgt für: (" +
                           residents->text("BNR").value() + ") " + residents->text("KBZ").value());
        }
    }
    env_.log.write("Umstellung Standardleistungskürzel \"" + oldKz + "\" auf \"" + newKz +
                   "\" abgeschlossen.");
    return Status::ok();
}

Status ServiceTypeCopy::changeAssignments(bool absences) {
    const std::string& oldKz = req_.kbz;
    const std::string& newKz = req_.newKbz;
    const std::string range = absences ? "Umstellung Absetzungen der Leistungsarten \""
                                       : "Umstellung Zuordnung der Leistungsarten \"";
    const char* file = absences ? tables::kResidentAbsences : tables::kResidentServiceTypes;
    env_.log.write(range + oldKz + "\" auf \"" + newKz + "\" beginnt.");
    if (env_.session.exists(targetDir_, tables::kResidents) &&
        env_.session.exists(targetDir_, file)) {
        // Only residents with a record of the old short name can change; finding them first
        // spares a look into the table for every other resident.
        KELMORA_ASSIGN_OR_RETURN(const auto withOldCode,
                                 residentsNaming(file, "BNR", {"LstKBZ"}, oldKz));
        KELMORA_ASSIGN_OR_RETURN(auto residents, openTarget(tables::kResidents, "not GESPERRT"));
        data::MemTable successors("MT12");
        for (residents->first(); !residents->eof(); residents->next()) {
            const std::string intnr = residents->text("INTNR").value();
            if (!withOldCode.count(intnr)) continue;
            if (!env_.stays.presentOn(intnr, keyDay_)) continue;
            KELMORA_ASSIGN_OR_RETURN(auto table, openTarget(file, "BNR = " + intnr));
            KELMORA_RETURN_IF_ERROR(refill(successors, *table));
            bool done = false;
            for (table->first(); !table->eof(); table->next()) {
                if (!validOnKeyDate(table->value("VON").value(), table->value("BIS").value()))
                    continue;
                if (table->text("LstKBZ").value() != oldKz) continue;
                KELMORA_ASSIGN_OR_RETURN(auto values, table->values());
                successors.append();
                KELMORA_RETURN_IF_ERROR(successors.copyRecord(values));
                KELMORA_RETURN_IF_ERROR(successors.set("LstArtNr", Value(newNumber_)));
                KELMORA_RETURN_IF_ERROR(successors.setText("LstKBZ", newKz));
                KELMORA_RETURN_IF_ERROR(successors.setText("LstName", req_.newName));
                // The successor keeps the old record's BIS, which is on or after the key date.
                KELMORA_RETURN_IF_ERROR(successors.setText("VON", env_.keyDate));
                if (absences) {
                    // The absence belongs to the resident's assignment of the new service type.
                    std::string link;
                    KELMORA_ASSIGN_OR_RETURN(auto assignments,
                                             openTarget(tables::kResidentServiceTypes,
                                                        "BNR = " + table->text("BNR").value()));
                    for (assignments->first(); !assignments->eof(); assignments->next())
                        if (assignments->text("LstKBZ").value() == newKz) {
                            link = assignments->text("INTNR").value();
                            break;
                        }
                    KELMORA_RETURN_IF_ERROR(successors.setText("INT1", link));
                }
                KELMORA_RETURN_IF_ERROR(successors.post());
                KELMORA_RETURN_IF_ERROR(table->edit());
                KELMORA_RETURN_IF_ERROR(table->setText("BIS", dayBeforeKeyDate()));
                KELMORA_RETURN_IF_ERROR(table->post());
                done = true;
            }
            for (successors.first(); !successors.eof(); successors.next()) {
                KELMORA_RETURN_IF_ERROR(
                    appendCopyWithoutFirstField(*table, currentValues(successors)));
                KELMORA_RETURN_IF_ERROR(table->post());
            }
            if (!done) continue;
            if (!absences) env_.run.residentsMoved.insert(residents->integer("INTNR").value());
            env_.log.write(std::string(absences ? "Umstellung Absetzung der Leistungsart\""
                                                : "Umstellung Zuordnung der Leistungsart\"") +
                           oldKz + "\" auf \"" + newKz + "\" ist erfolgt für: (" +
                           residents->text("BNR").value() + ") " + residents->text("KBZ").value());
        }
    }
    env_.log.write(range + oldKz + "\" auf \"" + newKz + "\" abgeschlossen.");
    return Status::ok();
}

Status ServiceTypeCopy::moveSpecificPosition(data::Cursor& table, data::MemTable& successors) {
    if (!validOnKeyDate(table.value("VON").value(), table.value("BIS").value()))
        return Status::ok();
    if (!positions_.isOpen()) return Status::ok();
    KELMORA_ASSIGN_OR_RETURN(
        bool found, positions_.locate("INTNR", {Value(table.integer("IntBerPosNr").value())}));
    if (!found) return Status::ok();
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

Status ServiceTypeCopy::changeResidentPositions() {
    env_.log.write("Umstellung Zuordnung \"betreutenspezifische Berechnungspositionen\" beginnt.");
    int count = 0;
    if (env_.session.exists(targetDir_, tables::kResidents) &&
        env_.session.exists(targetDir_, tables::kResidentPositions)) {
        // Only residents with a position that refers to a copied billing position can change.
        std::unordered_set<std::string> candidates;
        if (positions_.isOpen())
            for (positions_.first(); !positions_.eof(); positions_.next()) {
                const std::string number = positions_.text("INTNR").value();
                if (number.empty()) continue;
                KELMORA_ASSIGN_OR_RETURN(auto naming,
                                         residentsNaming(tables::kResidentPositions, "IntBTRNr",
                                                         {"IntBerPosNr"}, number));
                candidates.merge(naming);
            }
        KELMORA_ASSIGN_OR_RETURN(auto residents, openTarget(tables::kResidents, "not GESPERRT"));
        data::MemTable successors("MT12");
        for (residents->first(); !residents->eof(); residents->next()) {
            const std::string intnr = residents->text("INTNR").value();
            if (!candidates.count(intnr)) continue;
            if (!env_.stays.presentOn(intnr, keyDay_)) continue;
            KELMORA_ASSIGN_OR_RETURN(auto table,
                                     openTarget(tables::kResidentPositions, "IntBTRNr = " + intnr));
            KELMORA_RETURN_IF_ERROR(refill(successors, *table));
            for (table->first(); !table->eof(); table->next())
                KELMORA_RETURN_IF_ERROR(moveSpecificPosition(*table, successors));
            KELMORA_RETURN_IF_ERROR(
                writeSuccessors(*table, successors, env_.run.firstNewResidentPosition, count));
        }
    }
    env_.log.write(std::to_string(count) +
                   " \"betreutenspezifische Berechnungspositionen\" übernommen.");
    return Status::ok();
}

Status ServiceTypeCopy::changePayerPositions() {
    env_.log.write("Übernahme \"kostenpflichtigenspezifische Berechnungspositionen\" beginnt.");
    int count = 0;
    if (env_.session.exists(targetDir_, tables::kPayerPositions)) {
        KELMORA_ASSIGN_OR_RETURN(auto table, openTarget(tables::kPayerPositions));
        data::MemTable successors("MT12");
        KELMORA_RETURN_IF_ERROR(refill(successors, *table));
        for (table->first(); !table->eof(); table->next())
            KELMORA_RETURN_IF_ERROR(moveSpecificPosition(*table, successors));
        KELMORA_RETURN_IF_ERROR(
            writeSuccessors(*table, successors, env_.run.firstNewPayerPosition, count));
    }
    env_.log.write(std::to_string(count) +
                   " \"kostenpflichtigenspezifische Berechnungspositionen\" übernommen.");
    return Status::ok();
}

}  // namespace kelmora::billing
