// The care conversion's preview in words: one line per resident the run gives a grade, by
// station, then those it leaves out.

#include <algorithm>
#include <map>

#include "app/preview_words.h"
#include "care/grade_mapping.h"
#include "core/text_case.h"
#include "data/catalogue.h"

namespace kelmora::app {
namespace {

// An empty or undetermined level reads as "keine Pflegestufe". A recognised care level is shown
// bare. Any other value is quoted so that it stands out as it is. " mit EAK" is appended in every
// case when `eak` is set.
std::string levelText(const std::string& level, bool eak) {
    std::string text;
    if (level.empty() || level == care::kUndetermined)
        text = "keine Pflegestufe";
    else if (care::isCareLevel(level))
        text = "Pflegestufe " + level;
    else
        text = "Pflegestufe \"" + level + "\"";
    return text + (eak ? " mit EAK" : "");
}

// The checks run in this order and the first that fits wins. A level longer than two characters
// that starts with "PG" already is a grade, and the leading 'P' is dropped before gradeText, so
// "PG3" passes "G3". Next, a row that has a care grade is either marked (the run changes nothing)
// or not selected. Only then is the level itself judged, as missing, undetermined or valid, or
// else as an invalid value.
std::string whyLeftOut(const CarePreviewRow& row) {
    if (row.level.size() > 2 && row.level.rfind("PG", 0) == 0)
        return "hat am Stichtag schon " + gradeText(row.level.substr(1));
    if (care::isCareGrade(row.grade)) return row.marked ? "ändert nichts" : "nicht ausgewählt";
    if (row.level.empty() || row.level == care::kUndetermined || care::isCareLevel(row.level))
        return "keine gültige Pflegestufe zum Stichtag, kein Pflegegrad gewählt";
    return "die Pflegestufe \"" + row.level + "\" ist kein gültiger Wert, kein Pflegegrad gewählt";
}

// An empty station is headed "Ohne Station". For example, station "2" with 3 entries gives "
// Station 2 (3):".
std::string stationHeading(const std::string& station, std::size_t count) {
    return "  " + (station.empty() ? std::string("Ohne Station") : "Station " + station) + " (" +
           std::to_string(count) + "):";
}

// What the run does to one resident's care-level records, in words.
std::string changeText(const CarePreviewRow& row, const std::vector<const RecordChange*>& changes) {
    // An appended record, or a record whose PSTUFE changed in place, supplies the grade and its
    // start date (VON). A record where only BIS changed counts as an older level being closed.
    // When several such records occur, the later one's fields overwrite the earlier, so `ends`
    // holds the BIS of the last closed record.
    std::string grade, from, ends;
    int closed = 0;
    bool inPlace = false;
    for (const RecordChange* c : changes) {
        if (c->kind == RecordChange::Kind::Appended) {
            grade = c->field("PSTUFE");
            from = c->field("VON");
        } else if (c->kind == RecordChange::Kind::Changed && c->changed("PSTUFE")) {
            grade = c->field("PSTUFE");
            from = c->field("VON");
            inPlace = true;
        } else if (c->kind == RecordChange::Kind::Changed && c->changed("BIS")) {
            ++closed;
            ends = c->field("BIS");
        }
    }
    std::string text = levelText(row.level, row.eak) + " → " + gradeText(grade);
    if (!from.empty()) text += " ab " + from;
    // Names the reused record by the same VON that was already printed after "ab".
    if (inPlace) text += "; der Datensatz ab " + from + " wird selbst zum Pflegegrad";
    if (closed == 1) text += "; die Pflegestufe endet am " + ends;
    if (closed > 1) text += "; " + std::to_string(closed) + " Pflegestufen enden am " + ends;
    if (grade != row.proposed) text += "  [gewählt]";  // also a grade chosen without a proposal
    if (row.differsFromLaw) text += "  [Gesetz]";
    return text;
}

}  // namespace

// Only the care-level table is read, compared without regard to letter case. BNR is used by add,
// and PSTUFE, VON and BIS by changeText.
bool CareChangeWords::reads(std::string_view table, std::string_view field) {
    // A field missing here would read as blank in the words: the preview's test holds the
    // words the same with the appendix (every field decoded) and without.
    static const char* const kRead[] = {"BNR", "PSTUFE", "VON", "BIS"};
    return equalsIgnoringCase(table, data::tables::kCareLevels) &&
           std::any_of(std::begin(kRead), std::end(kRead),
                       [&](const char* read) { return equalsIgnoringCase(field, read); });
}

// Changes to other tables are dropped. std::stoll throws on an empty or non-numeric BNR, or one
// out of range, and the change is then dropped before it is moved from. A BNR such as "12x" still
// reads as 12. The change is stored first, and then the address of the stored copy is indexed
// under its resident.
void CareChangeWords::add(RecordChange&& c) {
    if (!equalsIgnoringCase(c.table, data::tables::kCareLevels)) return;
    try {
        const std::int64_t resident = std::stoll(c.field("BNR"));
        kept_.push_back(std::move(c));
        byResident_[resident].push_back(&kept_.back());
    } catch (...) {
    }
}

// Each row goes to the changed side if any care-level change was recorded for its resident, and to
// the left-out side otherwise. A new station group starts whenever the station differs from the
// previous row on that side. Rows for stations A, B, A therefore give three groups, not two.
std::vector<std::string> CareChangeWords::lines(const std::vector<CarePreviewRow>& rows) const {
    const auto& byResident = byResident_;
    // Rows come in the overview's order (station, then resident): group runs of a station.
    std::vector<std::pair<std::string, std::vector<std::string>>> changed, leftOut;
    std::size_t changedCount = 0, leftOutCount = 0;
    bool marks = false;
    for (const auto& row : rows) {
        auto found = byResident.find(row.resident);
        const bool changes = found != byResident.end();
        auto& groups = changes ? changed : leftOut;
        if (groups.empty() || groups.back().first != row.station)
            groups.push_back({row.station, {}});
        const std::string who = row.name + " (Nr. " + row.number + "): ";
        if (changes) {
            const std::string text = changeText(row, found->second);
            // This remembers whether any "[gewählt]" or "[Gesetz]" marker appeared, so the legend
            // below is added only when it is needed.
            marks = marks || text.find("  [") != std::string::npos;
            groups.back().second.push_back("    " + who + text);
            ++changedCount;
        } else {
            groups.back().second.push_back("    " + who + whyLeftOut(row));
            ++leftOutCount;
        }
    }
    std::vector<std::string> lines;
    // Each section writes a title line with its count, choosing singular or plural by the count (1
    // gives "Betreuter"). Then come each station heading with its own count and its entries, and a
    // blank line at the end.
    auto emit = [&](const std::string& title, std::size_t count, const auto& groups) {
        lines.push_back(title + " " + std::to_string(count) +
                        (count == 1 ? " Betreuter:" : " Betreute:"));
        for (const auto& [station, entries] : groups) {
            lines.push_back(stationHeading(station, entries.size()));
            lines.insert(lines.end(), entries.begin(), entries.end());
        }
        lines.push_back("");
    };
    // An empty section is left out entirely, title included.
    if (changedCount)
        emit(changedCount == 1 ? "Umgestellt wird" : "Umgestellt werden", changedCount, changed);
    if (leftOutCount)
        emit(leftOutCount == 1 ? "Nicht umgestellt wird" : "Nicht umgestellt werden", leftOutCount,
             leftOut);
    if (marks) {
        lines.push_back("[gewählt]: ein anderer Pflegegrad als vorgeschlagen.");
        lines.push_back(
            "[Gesetz]: anders als nach § 140 Abs. 2 SGB XI; die Prüfliste nennt den Grund.");
        lines.push_back("");
    }
    return lines;
}

}  // namespace kelmora::app
