// The standard service codes of stays, for calendar service types: a resident's open
// current stay that names the old code ends the day before the key date, and a new stay
// from the key date names the prefixed codes, except the code of a service type this run
// refused, which stays as it was.

#include <optional>
#include <unordered_set>

#include "billing/copy_support.h"
#include "billing/service_type_copy.h"
#include "data/catalogue.h"
#include "platform/local_time.h"

namespace kelmora::billing {

using paradox::Value;
namespace tables = data::tables;

Result<std::unordered_set<std::string>> ServiceTypeCopy::residentsWithStayCode() {
    // Only residents whose master record or one of whose stays names the old code can
    // change; the others are passed over without opening their stays.
    KELMORA_ASSIGN_OR_RETURN(auto candidates, residentsNaming(tables::kResidents, "INTNR",
                                                              {"ANW_Werk", "ANW_SaSo"}, req_.kbz));
    KELMORA_ASSIGN_OR_RETURN(
        auto withStays, residentsNaming(tables::kStays, "BNR", {"ANW_Werk", "ANW_SaSo"}, req_.kbz));
    candidates.merge(withStays);
    return candidates;
}

Result<std::optional<ServiceTypeCopy::StayToEnd>> ServiceTypeCopy::findStayToEnd(
    data::Cursor& residents, const std::string& intnr) {
    const std::string& oldKz = req_.kbz;
    StayToEnd found;
    if (env_.stays.hasMoreThanOneStay(intnr)) {
        // The last stay record in key order is the current stay.
        if (!env_.session.exists(targetDir_, tables::kStays)) return std::optional<StayToEnd>();
        KELMORA_ASSIGN_OR_RETURN(auto stays, openTarget(tables::kStays, "BNR=" + intnr));
        stays->last();
        if (stays->eof()) return std::optional<StayToEnd>();
        found.stayRow = stays->bookmark().row;
        found.werk = stays->text("ANW_Werk").value();
        found.saso = stays->text("ANW_SaSo").value();
        if ((found.werk != oldKz && found.saso != oldKz) || !stays->text("ADAT").value().empty())
            return std::optional<StayToEnd>();
        return std::optional<StayToEnd>(std::move(found));
    }
    found.inMaster = true;
    found.werk = residents.text("ANW_Werk").value();
    found.saso = residents.text("ANW_SaSo").value();
    if (!residents.text("ADAT").value().empty() || (found.werk != oldKz && found.saso != oldKz))
        return std::optional<StayToEnd>();
    return std::optional<StayToEnd>(std::move(found));
}

Result<std::vector<ServiceTypeCopy::StayToEnd>> ServiceTypeCopy::staysToEnd() {
    std::vector<StayToEnd> stays;
    if (!env_.session.exists(targetDir_, tables::kResidents)) return stays;
    KELMORA_ASSIGN_OR_RETURN(const auto candidates, residentsWithStayCode());
    // A number the master repeats (a damaged master) is visited once per master record; its
    // stay record, though, ends once.
    std::unordered_set<int> stayRows;
    KELMORA_RETURN_IF_ERROR(forEachMovableResident(
        candidates, [&](data::Cursor& residents, const std::string& intnr, int position) -> Status {
            KELMORA_ASSIGN_OR_RETURN(auto found, findStayToEnd(residents, intnr));
            if (!found || (!found->inMaster && !stayRows.insert(found->stayRow).second))
                return Status::ok();
            found->resident = position;
            stays.push_back(std::move(*found));
            return Status::ok();
        }));
    return stays;
}

Result<const std::vector<ServiceTypeCopy::StayToEnd>*> ServiceTypeCopy::plannedStaysToEnd() {
    if (!plannedStays_) {
        KELMORA_ASSIGN_OR_RETURN(auto planned, staysToEnd());
        plannedStays_ = std::move(planned);
    }
    return &*plannedStays_;
}

std::string ServiceTypeCopy::newStayCode(const std::string& code) const {
    // The prefixed code of a service type this run refused names no service type.
    if (env_.run.refusedCodes.count(code)) return code;
    return env_.options.prefix + code;
}

Status ServiceTypeCopy::changeStayCodes() {
    const std::string& oldKz = req_.kbz;
    const std::string& newKz = req_.newKbz;
    env_.log.write("Umstellung Standardleistungskürzel \"" + oldKz + "\" auf \"" + newKz +
                   "\" beginnt.");
    // The stays the width check found: nothing since then changed a stay or a master record.
    KELMORA_ASSIGN_OR_RETURN(const auto* planned, plannedStaysToEnd());
    std::vector<StayToEnd> again;
    for (bool rowsStayed = false; !rowsStayed && !planned->empty();) {
        KELMORA_ASSIGN_OR_RETURN(auto residents, openMovableResidents());
        std::unique_ptr<data::Cursor> stays;
        if (env_.session.exists(targetDir_, tables::kStays)) {
            KELMORA_ASSIGN_OR_RETURN(stays, openTarget(tables::kStays));
        }
        rowsStayed = true;
        for (const StayToEnd& found : *planned) {
            KELMORA_ASSIGN_OR_RETURN(rowsStayed, endStay(found, *residents, stays.get()));
            if (!rowsStayed) break;
        }
        if (!rowsStayed) {
            // A new stay was filed between rows (a table keyed otherwise): the stays are found
            // again; those that ended no longer qualify.
            KELMORA_ASSIGN_OR_RETURN(again, staysToEnd());
            planned = &again;
        }
    }
    plannedStays_.reset();
    env_.log.write("Umstellung Standardleistungskürzel \"" + oldKz + "\" auf \"" + newKz +
                   "\" abgeschlossen.");
    return Status::ok();
}

Result<bool> ServiceTypeCopy::endStay(const StayToEnd& found, data::Cursor& residents,
                                      data::Cursor* stays) {
    const std::string& oldKz = req_.kbz;
    const std::string& newKz = req_.newKbz;
    const auto& resident =
        env_.run.movableResidents->rows[static_cast<std::size_t>(found.resident)];
    residents.gotoBookmark({resident.row});
    if (!found.inMaster) stays->gotoBookmark({found.stayRow});
    data::Cursor& ending = found.inMaster ? residents : *stays;
    const std::string& who = movableCaption(found.resident, residents);
    if (beginsOnKeyDate(ending.value("EDAT").value())) {
        // A stay that begins on the key date cannot end the day before: it takes the new
        // codes itself.
        KELMORA_RETURN_IF_ERROR(ending.edit());
        KELMORA_RETURN_IF_ERROR(ending.setText("ANW_Werk", newStayCode(found.werk)));
        KELMORA_RETURN_IF_ERROR(ending.setText("ANW_SaSo", newStayCode(found.saso)));
        KELMORA_RETURN_IF_ERROR(ending.post());
        env_.run.newStays.push_back(
            {ending.integer("INTNR").value(), found.resident, found.inMaster});
        env_.log.write("Umstellung \"" + oldKz + "\" auf \"" + newKz +
                       "\" ist erfolgt für: " + who);
        noteInPlace("Aufenthalt ab " + ending.text("EDAT").value() +
                    " beginnt am Stichtag und hat selbst die Standardleistungskürzel "
                    "\"" +
                    newStayCode(found.werk) + "\"/\"" + newStayCode(found.saso) +
                    "\" erhalten (kein neuer Aufenthalt): " + who);
        return true;
    }
    KELMORA_RETURN_IF_ERROR(ending.edit());
    KELMORA_RETURN_IF_ERROR(ending.setText("ADAT", dayBeforeKeyDate()));
    if (ending.text("AusGrund").value().empty())
        KELMORA_RETURN_IF_ERROR(ending.setText("AusGrund", "PG Umstellung"));
    KELMORA_RETURN_IF_ERROR(ending.post());
    if (!stays) return true;  // the master's stay stays ended
    stays->append();
    KELMORA_RETURN_IF_ERROR(stays->setText("BNR", resident.intnr));
    KELMORA_RETURN_IF_ERROR(stays->setText("Datum", env_.today));
    KELMORA_RETURN_IF_ERROR(stays->setText("Uhrzeit", platform::localTimeText("%H:%M:%S")));
    KELMORA_RETURN_IF_ERROR(stays->setText("Kuerzel", "KMV"));
    KELMORA_RETURN_IF_ERROR(stays->setText("EDAT", env_.keyDate));
    KELMORA_RETURN_IF_ERROR(stays->setText("EinGrund", "PG Umstellung"));
    KELMORA_RETURN_IF_ERROR(stays->setText("ANW_Werk", newStayCode(found.werk)));
    KELMORA_RETURN_IF_ERROR(stays->setText("ANW_SaSo", newStayCode(found.saso)));
    KELMORA_RETURN_IF_ERROR(stays->post());
    const bool rowsStayed = stays->bookmark().row + 1 == static_cast<int>(stays->recordCount());
    env_.run.newStays.push_back({stays->integer("INTNR").value(), found.resident});
    env_.log.write("Umstellung \"" + oldKz + "\" auf \"" + newKz + "\" ist erfolgt für: " + who);
    for (const std::string& code : {found.werk, found.saso})
        if (env_.run.refusedCodes.count(code)) env_.log.write(keptCodeLine(code, who));
    return rowsStayed;
}

std::string ServiceTypeCopy::keptCodeLine(const std::string& code, const std::string& who) {
    return "Standardleistungskürzel \"" + code + "\" bleibt unverändert für: " + who +
           " (die Leistungsart \"" + code + "\" wurde nicht umgestellt).";
}

Status ServiceTypeCopy::keepStayCodesOfRefusedCopy() {
    env_.run.refusedCodes.insert(req_.kbz);
    const std::string prefixed = env_.options.prefix + req_.kbz;
    if (env_.run.newStays.empty()) return Status::ok();
    // Stays written (or re-coded in place) earlier in the run may name this copy, which now
    // will not exist.
    std::unique_ptr<data::Cursor> stays, masters;
    for (const auto& stay : env_.run.newStays) {
        std::unique_ptr<data::Cursor>& table = stay.inMaster ? masters : stays;
        const char* file = stay.inMaster ? tables::kResidents : tables::kStays;
        if (!table) {
            if (!env_.session.exists(targetDir_, file)) continue;
            KELMORA_ASSIGN_OR_RETURN(table, openTarget(file));
        }
        KELMORA_ASSIGN_OR_RETURN(bool found, table->locate("INTNR", Value(stay.number)));
        if (!found) continue;
        const bool werk = table->text("ANW_Werk").value() == prefixed;
        const bool saso = table->text("ANW_SaSo").value() == prefixed;
        if (!werk && !saso) continue;
        KELMORA_RETURN_IF_ERROR(table->edit());
        if (werk) KELMORA_RETURN_IF_ERROR(table->setText("ANW_Werk", req_.kbz));
        if (saso) KELMORA_RETURN_IF_ERROR(table->setText("ANW_SaSo", req_.kbz));
        KELMORA_RETURN_IF_ERROR(table->post());
        const auto& resident =
            env_.run.movableResidents->rows[static_cast<std::size_t>(stay.resident)];
        env_.log.write(keptCodeLine(req_.kbz, resident.caption));
    }
    return Status::ok();
}

}  // namespace kelmora::billing
