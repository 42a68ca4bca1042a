/*
 * Helpers shared by the resident overviews: a presence test for the client's tables, lookups of
 * one resident's care level, Check2 flag and station name, and the set-up of the in-memory table
 * of resident lines. A caller opens the lines with openResidentLines, then for each resident calls
 * beginResidentLine, sets PStufe, Station and any extra fields, and posts the line itself. The
 * lookups return a fallback value, never an error.
 */
#include "reports/report_sources.h"

#include "care/grade_mapping.h"
#include "paradox/table_family.h"
#include "platform/file_system.h"

namespace kelmora::reports {

bool checkTablesPresent(platform::FileSystem& fs, const std::string& clientDir,
                        const std::vector<std::pair<const char*, const char*>>& fileAndRole,
                        Feedback& feedback) {
    // The loop does not stop at the first missing file, so each missing one gets its own warning;
    // a lookup error counts as missing, the same as an empty path.
    bool all = true;
    for (const auto& [file, role] : fileAndRole) {
        // Asked of the disk each time: the session may remember where a table was found.
        auto found = paradox::findFileIgnoringCase(fs, clientDir, file);
        if (found.isOk() && !found.value().empty()) continue;
        feedback.message(Severity::Warning,
                         std::string("Die Datei ") + role + " wurde nicht gefunden. Abbruch.");
        all = false;
    }
    return all;
}

Status ensureStaysLoaded(care::CareLevelConversion& conversion, data::Session& session,
                         const std::string& clientDir) {
    if (conversion.stays().loaded()) return Status::ok();
    return conversion.stays().load(session, clientDir);
}

std::string careLevelCode(care::CareLevelConversion& conversion, const data::Cursor& master,
                          const std::string& day) {
    auto resident = master.integer("INTNR");
    // A resident whose INTNR cannot be read as an integer gets the undetermined code, and so does
    // one whose lookup returns an empty code.
    if (!resident.isOk()) return care::kUndetermined;
    std::string code = conversion.careLevelOn(resident.value(), day);
    return code.empty() ? std::string(care::kUndetermined) : code;
}

bool eakFlag(data::Cursor& master2, const std::string& resident) {
    // A blank number is never looked up; it, an unknown resident, a failed locate and an
    // unreadable Check2 all give false.
    if (resident.empty()) return false;
    auto found = master2.locate("BNR", paradox::Value(resident));
    if (!found.isOk() || !found.value()) return false;
    auto flag = master2.logical("Check2");
    return flag.isOk() && flag.value();
}

std::string stationName(data::Cursor& stations, const std::string& station) {
    if (station.empty()) return {};
    auto found = stations.locate("INR", paradox::Value(station));
    if (!found.isOk() || !found.value()) return {};
    auto kbz = stations.text("KBZ");
    return kbz.isOk() ? kbz.value() : std::string();
}

Status openResidentLines(data::MemTable& lines,
                         const std::vector<std::pair<const char*, paradox::FieldType>>& extra) {
    using paradox::FieldType;
    // Closing and clearing the definitions first lets the same table be redefined on every build
    // with whatever extra fields this call asks for.
    lines.close();
    lines.clearDefinitions();
    lines.addField("INTNR", FieldType::AutoInc);
    lines.addField("BNR", FieldType::Long);
    lines.addField("Name", FieldType::Alpha, 80);
    lines.addField("Vorname", FieldType::Alpha, 80);
    lines.addField("GebDat", FieldType::Date);
    lines.addField("PStufe", FieldType::Alpha, 20);
    lines.addField("Station", FieldType::Alpha, 80);
    for (const auto& [name, type] : extra)
        lines.addField(name, type, type == FieldType::Alpha ? 80 : 0);
    lines.addIndex({"internal", "INTNR", true, false});
    lines.addIndex({"ps_kbz", "PStufe; Name", false, true});
    lines.addIndex({"stn_ps_kbz", "Station; PStufe; Name", false, true});
    KELMORA_RETURN_IF_ERROR(lines.open());
    // This order matches the fields of the stn_ps_kbz index.
    return lines.setOrder("Station; PStufe; Name");
}

Status beginResidentLine(data::MemTable& lines, const data::Cursor& master,
                         const std::string& resident) {
    // An error part-way returns with the appended line still unposted.
    lines.append();
    KELMORA_RETURN_IF_ERROR(lines.setText("BNR", resident));
    for (const char* field : {"Name", "Vorname", "GebDat"}) {
        KELMORA_ASSIGN_OR_RETURN(paradox::Value v, master.value(field));
        KELMORA_RETURN_IF_ERROR(lines.set(field, v));
    }
    return Status::ok();
}

}  // namespace kelmora::reports
