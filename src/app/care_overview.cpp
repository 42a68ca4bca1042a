/*
 * Fills the in-memory table MT1 with one row per resident that care::CareLevelConversion lists,
 * then keeps each row's mark in step with its grade while the user edits rows by position. load
 * must run before the editing and query methods, which address rows by position in MT1's order.
 * The constructor fixes the field numbers those methods read through cell. Every reader turns MT1
 * back into care::ResidentChoice rows through overviewChoices, so the run, the law check and the
 * hints see the marks and grades exactly as the table holds them.
 */
#include "app/care_overview.h"

#include "care/grade_mapping.h"
#include "data/catalogue.h"
#include "data/field_text.h"

namespace kelmora::app {

using data::tables::kCareLevels;
using paradox::FieldType;

namespace {

// Why a row has no valid care level, for its hint.
std::string withoutLevelReason(const std::string& level) {
    // Only "undetermined" and blank levels get a reason. A value the mapping does not recognise
    // gets "", which rowHint never asks for.
    if (level == care::kUndetermined)
        return std::string("Am Stichtag ist keine Pflegestufe gültig (") + kCareLevels +
               "): nur mit einem gewählten Pflegegrad wird umgestellt.";
    if (level.empty())
        return std::string("Die am Stichtag gültige Pflegestufe ist leer (") + kCareLevels +
               "): nur mit einem gewählten Pflegegrad wird umgestellt.";
    return {};  // a value the mapping does not know: the law check names it
}

// The text of a cell of MT1 ("" for a blank or a number).
std::string textAt(const data::MemTable& mt1, int row, int field) {
    // Returns "" for any cell that is not text, including numeric fields such as INTBNR and
    // BStation.
    const auto& v = mt1.at(row, field);
    return v.is<std::string>() ? v.as<std::string>() : std::string();
}

}  // namespace

// Lists ten of MT1's thirteen fields. BStation, BKBZ and Vorschlag are left out.
const std::vector<std::string>& overviewListFields() {
    static const std::vector<std::string> fields = {"INTBNR",   "BNR",      "BStationKBZ", "BName",
                                                    "BVorname", "BGebDat",  "PStufe",      "EAK",
                                                    "PGrad",    "Umstellen"};
    return fields;
}

CareOverview::CareOverview(data::Session& session, std::string clientDir, std::string keyDate)
    : conversion_(session, std::move(clientDir), std::move(keyDate)) {
    table_.addField("INTBNR", FieldType::Long);
    table_.addField("BNR", FieldType::Long);
    table_.addField("BStationKBZ", FieldType::Alpha, 80);
    table_.addField("BName", FieldType::Alpha, 80);
    table_.addField("BVorname", FieldType::Alpha, 80);
    table_.addField("BGebDat", FieldType::Alpha, 80);
    table_.addField("PStufe", FieldType::Alpha, 10);
    table_.addField("EAK", FieldType::Alpha, 1);
    table_.addField("PGrad", FieldType::Alpha, 10);
    table_.addField("Umstellen", FieldType::Alpha, 1);
    table_.addField("BStation", FieldType::Long);
    table_.addField("BKBZ", FieldType::Alpha, 80);
    table_.addField("Vorschlag", FieldType::Alpha, 10);  // the grade proposed at loading
    // The index orders the rows by station short name, then by resident short name. load then sets
    // that order.
    table_.addIndex({"MT1Index1", "BStationKBZ;BKBZ", false, false});
    // Field numbers are resolved once here. cell and the editing methods use them instead of
    // names.
    resident_ = table_.fieldIndex("INTBNR");
    level_ = table_.fieldIndex("PStufe");
    grade_ = table_.fieldIndex("PGrad");
    marked_ = table_.fieldIndex("Umstellen");
    proposed_ = table_.fieldIndex("Vorschlag");
}

// load can run again, because the table is closed and reopened before the rows are appended. The
// first failing call stops the load and returns its status.
Status CareOverview::load() {
    table_.close();
    KELMORA_RETURN_IF_ERROR(table_.open());
    KELMORA_RETURN_IF_ERROR(table_.setOrder("BStationKBZ;BKBZ"));
    auto addRow = [&](care::ListedResident&& r) -> Status {
        table_.append();
        KELMORA_RETURN_IF_ERROR(table_.setText("INTBNR", std::to_string(r.resident)));
        KELMORA_RETURN_IF_ERROR(table_.setText("BNR", r.number));
        KELMORA_RETURN_IF_ERROR(table_.setText("BName", r.name));
        KELMORA_RETURN_IF_ERROR(table_.setText("BVorname", r.firstName));
        KELMORA_RETURN_IF_ERROR(table_.setText("BKBZ", r.shortName));
        KELMORA_RETURN_IF_ERROR(table_.setText("BGebDat", r.birthDate));
        KELMORA_RETURN_IF_ERROR(table_.setText("PStufe", r.level));
        KELMORA_RETURN_IF_ERROR(table_.setText("BStation", r.station));
        KELMORA_RETURN_IF_ERROR(table_.setText("BStationKBZ", r.stationShortName));
        // Without a known care-level table, EAK, PGrad and Vorschlag stay blank.
        if (conversion_.knowsCareLevels()) {
            KELMORA_RETURN_IF_ERROR(table_.setText("EAK", r.eak ? "Y" : "N"));
            KELMORA_RETURN_IF_ERROR(table_.setText("PGrad", r.proposed));
            KELMORA_RETURN_IF_ERROR(table_.setText("Vorschlag", r.proposed));
        }
        // Marks follow grades: a row without one has nothing the run could write.
        KELMORA_RETURN_IF_ERROR(
            table_.setText("Umstellen", care::isCareGrade(r.proposed) ? "Y" : "N"));
        // The row is posted once all its fields are set. An error from post ends the listing
        // through addRow's status.
        return table_.post();
    };
    KELMORA_RETURN_IF_ERROR(conversion_.listResidents(addRow));
    table_.first();
    return Status::ok();
}

std::string CareOverview::cell(int position, int field) const {
    return textAt(table_, position, field);
}

void CareOverview::selectAll() {
    // A row without a grade keeps its (empty) mark.
    for (int i = 0; i < static_cast<int>(table_.recordCount()); ++i) setMarked(i, true);
    table_.first();
}

void CareOverview::selectNone() {
    // Every row becomes "N", including those without a grade, which already were.
    table_.changeEveryRow("Umstellen", [](const std::string&) { return std::string("N"); });
}

void CareOverview::invertSelection() {
    // A marked row is unmarked. An unmarked row is marked only if it has a grade, so rows without
    // a grade stay "N".
    for (int i = 0; i < static_cast<int>(table_.recordCount()); ++i)
        setMarked(i, cell(i, marked_) != "Y");
    table_.first();
}

bool CareOverview::setMarked(int position, bool marked) {
    // An out-of-range position or an attempt to mark a row without a grade changes nothing and
    // returns false.
    if (position < 0 || position >= static_cast<int>(table_.recordCount())) return false;
    if (marked && !care::isCareGrade(cell(position, grade_))) return false;
    const std::string mark = marked ? "Y" : "N";
    // A row that already holds the mark is left untouched, with no edit and no post.
    if (cell(position, marked_) == mark) return true;
    table_.moveTo(position);
    if (!table_.edit().isOk()) return false;
    if (!table_.setText("Umstellen", mark).isOk()) {
        // The edit is cancelled so that a failed setText does not leave the row open in edit mode.
        table_.cancel();
        return false;
    }
    return table_.post().isOk();
}

// Only a valid grade at a valid position is taken.
bool CareOverview::chooseGrade(int position, const std::string& grade) {
    if (!care::isCareGrade(grade) || position < 0 ||
        position >= static_cast<int>(table_.recordCount()))
        return false;
    // The row is marked only if it had no grade before. Example: an unmarked row with "G2" that
    // gets "G3" stays unmarked, while a blank row that gets "G3" becomes marked.
    const bool hadGrade = care::isCareGrade(cell(position, grade_));
    table_.moveTo(position);
    if (!table_.edit().isOk()) return false;
    if (!table_.setText("PGrad", grade).isOk() ||
        (!hadGrade && !table_.setText("Umstellen", "Y").isOk())) {
        table_.cancel();
        return false;
    }
    return table_.post().isOk();
}

std::vector<care::ResidentChoice> CareOverview::choices() const {
    return overviewChoices(table_);
}

// Field numbers are looked up by name, so any table built like MT1 works, not only this overview's
// own.
std::vector<care::ResidentChoice> overviewChoices(const data::MemTable& mt1) {
    const int resident = mt1.fieldIndex("INTBNR"), number = mt1.fieldIndex("BNR"),
              name = mt1.fieldIndex("BName"), firstName = mt1.fieldIndex("BVorname"),
              level = mt1.fieldIndex("PStufe"), proposed = mt1.fieldIndex("Vorschlag"),
              grade = mt1.fieldIndex("PGrad"), marked = mt1.fieldIndex("Umstellen");
    auto text = [&](int row, int field) { return textAt(mt1, row, field); };
    std::vector<care::ResidentChoice> out;
    out.reserve(mt1.recordCount());
    for (int i = 0; i < static_cast<int>(mt1.recordCount()); ++i) {
        const auto& id = mt1.at(i, resident);
        care::ResidentChoice c;
        // A resident cell that is not an integer gives 0.
        c.resident = id.is<std::int64_t>() ? id.as<std::int64_t>() : 0;
        // BNR is a Long field, which textAt would return as "", so valueAsText renders it instead.
        c.number = data::valueAsText(mt1.at(i, number));
        c.name = text(i, name);
        c.firstName = text(i, firstName);
        c.level = text(i, level);
        c.proposed = text(i, proposed);
        c.grade = text(i, grade);
        c.marked = text(i, marked) == "Y";
        out.push_back(std::move(c));
    }
    return out;
}

int CareOverview::residentsToConvert() const {
    int count = 0;
    for (int i = 0; i < static_cast<int>(table_.recordCount()); ++i) {
        const auto& resident = table_.at(i, resident_);
        // A resident number that is not an integer counts as not converted yet.
        const bool done =
            resident.is<std::int64_t>() && conversion_.converted(resident.as<std::int64_t>());
        count += !done && cell(i, marked_) == "Y" && care::isCareGrade(cell(i, grade_));
    }
    return count;
}

bool CareOverview::rowUndetermined(int position) const {
    // Blank, "undetermined" and unrecognised values all fail isCareLevel, so they are drawn as
    // undetermined.
    return !care::isCareLevel(cell(position, level_));
}

std::string CareOverview::rowHint(int position) const {
    if (position < 0 || position >= static_cast<int>(table_.recordCount())) return {};
    const std::string level = cell(position, level_);
    std::vector<std::string> hints;
    // The hint about the missing table and the hint about the level exclude each other.
    if (!conversion_.knowsCareLevels())
        hints.push_back(std::string("Die Datei ") + kCareLevels +
                        " fehlt: keine Pflegestufe bekannt.");
    else if (level == care::kUndetermined || level.empty())
        hints.push_back(withoutLevelReason(level));
    // Resident hints need known levels. The chosen grade is passed only when the row is marked and
    // holds a valid grade, otherwise "".
    if (conversion_.knowsCareLevels()) {
        const auto& resident = table_.at(position, resident_);
        const std::string grade = cell(position, grade_);
        const bool marked = cell(position, marked_) == "Y" && care::isCareGrade(grade);
        if (resident.is<std::int64_t>())
            for (auto& h : conversion_.residentHints(resident.as<std::int64_t>(), level,
                                                     cell(position, proposed_),
                                                     marked ? grade : std::string()))
                hints.push_back(std::move(h));
    }
    std::string joined;
    // The hints are joined with single spaces.
    for (const auto& h : hints) joined += (joined.empty() ? "" : " ") + h;
    return joined;
}

}  // namespace kelmora::app
