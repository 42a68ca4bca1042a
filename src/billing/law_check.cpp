/*
 * Builds the lines of a check list for converting marked service types to copied billing positions
 * on a key date, and separately a single warning line about residents whose care levels are not
 * yet grades. From the resident master, the stays, the care facts and the client's tables, it
 * finds the positions linked to marked service types. It then gathers four sections: resident
 * positions whose grade differs from the resident's, monthly prices that differ from statutory
 * amounts, EAK residents not yet converted, and records beginning on the key day. Tables that do
 * not exist are skipped.
 */
#include "billing/law_check.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "billing/position_grades.h"
#include "care/grade_mapping.h"
#include "care/law_check.h"
#include "core/calendar.h"
#include "core/german_number.h"
#include "core/text_case.h"
#include "data/catalogue.h"

namespace kelmora::billing {

namespace tables = data::tables;
using care::EakFlag;

namespace {

// A failed read becomes blank text, so later date parsing treats it as a missing date.
std::string textOf(const data::Cursor& c, const char* field) {
    auto v = c.text(field);
    return v.isOk() ? v.value() : std::string();
}

// Gives nullopt when the field cannot be read or does not hold an integer.
std::optional<std::int64_t> numberOf(const data::Cursor& c, const char* field) {
    auto v = c.value(field);
    if (!v.isOk() || !v.value().is<std::int64_t>()) return std::nullopt;
    return v.value().as<std::int64_t>();
}

// Valid on the day: VON not after it (blank passes), BIS not before it (blank fails).
bool validOn(const data::Cursor& c, std::int32_t day) {
    // A date that cannot be parsed counts as blank. With VON blank and BIS 31.12., a record is
    // valid on any day up to then, while a blank BIS is never valid.
    const auto von = parseGermanDate(textOf(c, "VON"));
    const auto bis = parseGermanDate(textOf(c, "BIS"));
    return (!von || *von <= day) && bis && *bis >= day;
}

struct Resident {
    std::string who;  // "(BNR) Name, Vorname"
    bool active = false, locked = false, present = false;
};

// Returns an empty map when the resident table is missing. Stays are loaded only when the cache is
// not yet loaded, so a cache the caller passes in is reused. Rows without an integer INTNR are
// skipped, and presence is looked up with INTNR as text.
Result<std::map<std::int64_t, Resident>> readResidents(data::Session& session,
                                                       const std::string& clientDir,
                                                       care::StayCache& stays,
                                                       std::int32_t keyDay) {
    std::map<std::int64_t, Resident> residents;
    if (!session.exists(clientDir, tables::kResidents)) return residents;
    if (!stays.loaded()) KELMORA_RETURN_IF_ERROR(stays.load(session, clientDir));
    KELMORA_ASSIGN_OR_RETURN(auto master, session.open(clientDir, tables::kResidents));
    for (master->first(); !master->eof(); master->next()) {
        const auto intnr = numberOf(*master, "INTNR");
        if (!intnr) continue;
        Resident r;
        r.who = "(" + textOf(*master, "BNR") + ") " + textOf(*master, "Name") + ", " +
                textOf(*master, "Vorname");
        auto active = master->logical("AKTIV");
        r.active = active.isOk() && active.value();
        auto locked = master->logical("GESPERRT");
        r.locked = locked.isOk() && locked.value();
        r.present = stays.presentOn(std::to_string(*intnr), keyDay);
        residents[*intnr] = std::move(r);
    }
    return residents;
}

// Residents who still hold a care level on the key day: active, present, with a valid
// care-level record that is no grade.
std::vector<std::int64_t> pendingResidents(const std::map<std::int64_t, Resident>& residents,
                                           const care::CareFacts& facts, std::int32_t keyDay) {
    std::vector<std::int64_t> pending;
    for (const auto& [intnr, r] : residents) {
        // Inactive residents and those absent on the key day are never pending, whatever their
        // level records hold.
        if (!r.active || !r.present) continue;
        const care::LevelOnDay on = care::levelOnDay(facts.levelsOf(intnr), keyDay);
        if (on.valid > 0 && !on.isGrade) pending.push_back(intnr);
    }
    return pending;
}

std::string pendingText(std::size_t count, const std::string& keyDate) {
    return "Warnung: Die Pflegestufen von " + std::to_string(count) +
           " Betreuten sind zum Stichtag " + keyDate +
           " noch nicht in Pflegegrade umgestellt. Betreutenspezifische Berechnungspositionen "
           "folgen der Pflegestufe ihrer Berechnungsposition, nicht dem Pflegegrad des "
           "Betreuten: bitte zuerst die Pflegestufen umstellen.";
}

}  // namespace

std::unordered_map<std::int64_t, std::string> gradesOnKeyDay(const care::CareFacts& facts,
                                                             std::int32_t keyDay) {
    std::unordered_map<std::int64_t, std::string> grades;
    for (const auto& [resident, records] : facts.levels) {
        const care::LevelOnDay on = care::levelOnDay(records, keyDay);
        if (on.isGrade && care::isCareGrade(on.stored)) grades[resident] = on.stored;
    }
    return grades;
}

Result<std::string> careRunPendingLine(data::Session& session, const std::string& clientDir,
                                       const std::string& keyDate, const care::CareFacts& facts,
                                       care::StayCache& stays) {
    // A key date that cannot be parsed becomes day 0. An empty string means there is no warning.
    const std::int32_t keyDay = parseGermanDate(keyDate).value_or(0);
    KELMORA_ASSIGN_OR_RETURN(const auto residents,
                             readResidents(session, clientDir, stays, keyDay));
    const auto pending = pendingResidents(residents, facts, keyDay);
    return pending.empty() ? std::string() : pendingText(pending.size(), keyDate);
}

std::string gradeMismatchLine(const std::string& resident, const std::string& copyKbz,
                              const std::string& copyGrade, const std::string& residentGrade) {
    return "Warnung: Betreutenspezifische Berechnungsposition von " + resident +
           " folgt ab dem "
           "Stichtag \"" +
           copyKbz + "\" mit " + care::gradeInWords(copyGrade) + ", der Betreute hat " +
           care::gradeInWords(residentGrade) + ". Bitte prüfen.";
}

Result<std::vector<std::string>> billingLawCheckLines(
    data::Session& session, const std::string& clientDir, const std::string& client,
    const std::string& keyDate, const ServiceTypeList& list, const std::string& prefix) {
    // A key date that cannot be parsed becomes day 0, as in `careRunPendingLine`.
    const std::int32_t keyDay = parseGermanDate(keyDate).value_or(0);
    std::vector<std::string> lines = {
        "Prüfliste zur Umstellung des Abrechnungsschemas für Mandant " + client + " zum Stichtag " +
        keyDate};
    care::StayCache stays;
    KELMORA_ASSIGN_OR_RETURN(const care::CareFacts facts, care::readCareFacts(session, clientDir));
    KELMORA_ASSIGN_OR_RETURN(const auto residents,
                             readResidents(session, clientDir, stays, keyDay));
    const auto grades = gradesOnKeyDay(facts, keyDay);
    const auto pending = pendingResidents(residents, facts, keyDay);
    // The pending warning is added only when some resident qualifies. The blank line after the
    // title is always pushed.
    if (!pending.empty()) lines.push_back(pendingText(pending.size(), keyDate));
    lines.push_back("");

    // The marked service types and the positions linked to them.
    std::map<std::int64_t, std::string> marked;  // INTNR -> KBZ
    const data::MemTable& rows = list.rows();
    if (rows.isOpen()) {
        const int number = rows.fieldIndex("INTNR"), kbz = rows.fieldIndex("KBZ"),
                  mark = rows.fieldIndex("X");
        // A row counts as marked only with an integer INTNR and X exactly "J". A KBZ that is not
        // text is stored as "".
        for (int i = 0; i < static_cast<int>(rows.recordCount()); ++i) {
            const auto& n = rows.at(i, number);
            const auto& x = rows.at(i, mark);
            if (n.is<std::int64_t>() && x.is<std::string>() && x.as<std::string>() == "J")
                marked[n.as<std::int64_t>()] =
                    rows.at(i, kbz).is<std::string>() ? rows.at(i, kbz).as<std::string>() : "";
        }
    }
    std::map<std::int64_t, std::set<std::string>> serviceTypesOf;  // position -> KBZ
    if (session.exists(clientDir, tables::kServiceTypePositions)) {
        KELMORA_ASSIGN_OR_RETURN(auto links,
                                 session.open(clientDir, tables::kServiceTypePositions));
        for (links->first(); !links->eof(); links->next()) {
            const auto la = numberOf(*links, "LA_NR"), pos = numberOf(*links, "BERPOS_NR");
            // Links to unmarked service types are dropped. `count` is checked first, so
            // `marked[*la]` never inserts a new key.
            if (la && pos && marked.count(*la)) serviceTypesOf[*pos].insert(marked[*la]);
        }
    }
    struct Position {
        std::string kbz, grade;  // the copy's short name and grade
        bool monthly = false;    // billed per month, as the amounts of § 43 are
    };
    std::map<std::int64_t, Position> positions;
    if (session.exists(clientDir, tables::kPositions)) {
        KELMORA_ASSIGN_OR_RETURN(auto table, session.open(clientDir, tables::kPositions));
        for (table->first(); !table->eof(); table->next()) {
            const auto intnr = numberOf(*table, "INTNR");
            // Only positions linked to a marked service type are kept. Their KBZ gets `prefix`, so
            // the check list names the copy.
            if (!intnr || !serviceTypesOf.count(*intnr)) continue;
            positions[*intnr] = {prefix + textOf(*table, "KBZ"),
                                 gradeForPositionLevel(textOf(*table, "PStufe")),
                                 equalsIgnoringCase(textOf(*table, "Einheit"), "Monat")};
        }
    }

    struct Section {
        std::string title;
        std::vector<std::pair<std::string, std::string>> entries;  // who or what, text
    };
    Section mismatches{
        "Betreutenspezifische Berechnungspositionen mit anderem Pflegegrad als der "
        "Betreute",
        {}};
    if (session.exists(clientDir, tables::kResidentPositions)) {
        KELMORA_ASSIGN_OR_RETURN(auto table, session.open(clientDir, tables::kResidentPositions));
        for (table->first(); !table->eof(); table->next()) {
            const auto resident = numberOf(*table, "IntBTRNr");
            const auto position = numberOf(*table, "IntBerPosNr");
            if (!resident || !position || !validOn(*table, keyDay)) continue;
            auto pos = positions.find(*position);
            auto who = residents.find(*resident);
            // Positions whose level maps to no care grade are skipped. So are residents who are
            // unknown, locked or absent on the key day.
            if (pos == positions.end() || !care::isCareGrade(pos->second.grade) ||
                who == residents.end() || who->second.locked || !who->second.present)
                continue;
            std::string residentGrade, how;
            // A grade the resident already holds is used as it is. Otherwise a grade is proposed
            // from the level valid on the key day (or `kUndetermined` when none is valid) and the
            // resident's EAK flag.
            if (auto held = grades.find(*resident); held != grades.end()) {
                residentGrade = held->second;
                how = "hat";
            } else {
                const care::LevelOnDay on = care::levelOnDay(facts.levelsOf(*resident), keyDay);
                residentGrade = care::proposeGrade(on.valid ? on.stored : care::kUndetermined,
                                                   facts.eakOf(*resident) == EakFlag::Set);
                how = "erhält mit der Umstellung der Pflegestufe";
            }
            // No entry is made when the resident's grade is no care grade or equals the position's
            // grade.
            if (!care::isCareGrade(residentGrade) || residentGrade == pos->second.grade) continue;
            mismatches.entries.emplace_back(
                who->second.who, "Position \"" + pos->second.kbz + "\" mit " +
                                     care::gradeInWords(pos->second.grade) + " ab " + keyDate +
                                     ", der Betreute " + how + " " +
                                     care::gradeInWords(residentGrade));
        }
    }

    Section prices{"Monatsbeträge der kopierten Pflegepositionen abweichend von § 43 SGB XI (2017)",
                   {}};
    if (session.exists(clientDir, tables::kPrices)) {
        KELMORA_ASSIGN_OR_RETURN(auto table, session.open(clientDir, tables::kPrices));
        for (table->first(); !table->eof(); table->next()) {
            const auto position = numberOf(*table, "LEISTNR");
            auto pos = position ? positions.find(*position) : positions.end();
            // Daily rates and lump sums are no monthly amounts to compare.
            if (pos == positions.end() || !pos->second.monthly) continue;
            const auto statutory = statutoryAmount2017(pos->second.grade);
            const auto von = parseGermanDate(textOf(*table, "VON"));
            // Prices beginning after the key day are checked with their own VON, matching the copy
            // step. Other prices must be valid on the key day.
            const bool later = von && *von > keyDay;
            auto price = table->number("PREIS");
            if (!statutory || !price.isOk() || (!later && !validOn(*table, keyDay))) continue;
            // The comparison uses the price the copy will receive after `replacedPrice`, and needs
            // exact equality of the doubles.
            const double copied = replacedPrice(price.value());
            if (copied == *statutory) continue;
            // Grade "G1" is cited under Abs. 3 and labelled as Entlastungsbetrag, and the other
            // grades under § 43 alone.
            const bool allowance = pos->second.grade == "G1";
            prices.entries.emplace_back(
                "\"" + pos->second.kbz + "\" (" + care::gradeInWords(pos->second.grade) + ")",
                "Preis ab " + (later ? germanDate(*von) : keyDate) + " " + germanAmount(copied) +
                    ", nach § 43" + (allowance ? " Abs. 3" : "") + " SGB XI " +
                    germanAmount(*statutory) + (allowance ? " (Entlastungsbetrag)" : ""));
        }
    }

    Section eakPending{
        "Betreute mit erheblich eingeschränkter Alltagskompetenz, deren Pflegestufe "
        "noch nicht umgestellt ist",
        {}};
    for (std::int64_t resident : pending) {
        // Only pending residents whose EAK flag is Set are listed. The law grade is appended only
        // when it is readable and not empty.
        if (facts.eakOf(resident) != EakFlag::Set) continue;
        const auto& records = facts.levelsOf(resident);
        const care::LevelOnDay on = care::levelOnDay(records, keyDay);
        const care::LawGrade law = care::lawGrade(records, EakFlag::Set);
        eakPending.entries.emplace_back(
            residents.at(resident).who,
            (on.stored.empty() ? std::string("leere Pflegestufe") : "Pflegestufe " + on.stored) +
                " am Stichtag" +
                (law.readable && !law.grade.empty()
                     ? "; nach § 140 Abs. 2 SGB XI " + care::gradeInWords(law.grade)
                     : std::string()));
    }

    // Records that begin on the key date: the run re-points them in place (they cannot end the
    // day before they begin).
    Section onKeyDate{"Datensätze, die am Stichtag beginnen (werden ohne Nachfolger umgestellt)",
                      {}};
    std::set<std::string> markedCodes;
    for (const auto& [number, kbz] : marked) markedCodes.insert(kbz);
    // A date that cannot be parsed never equals the key day, so such records never count as
    // beginning on it.
    auto beginsOnKeyDay = [&](const data::Cursor& c, const char* field) {
        return parseGermanDate(textOf(c, field)) == std::optional<std::int32_t>(keyDay);
    };
    // Returns the resident only when known, not locked and present on the key day, and null
    // otherwise. Rows are labelled through this pointer.
    auto movable = [&](std::optional<std::int64_t> resident) {
        auto r = resident ? residents.find(*resident) : residents.end();
        return r != residents.end() && !r->second.locked && r->second.present ? &r->second
                                                                              : nullptr;
    };
    for (const auto& [file, what] : {std::pair{tables::kResidentServiceTypes, "Zuordnung"},
                                     std::pair{tables::kResidentAbsences, "Absetzung"}}) {
        if (!session.exists(clientDir, file)) continue;
        KELMORA_ASSIGN_OR_RETURN(auto table, session.open(clientDir, file));
        for (table->first(); !table->eof(); table->next()) {
            const Resident* r = movable(numberOf(*table, "BNR"));
            const std::string code = textOf(*table, "LstKBZ");
            // An entry needs a movable resident, a marked service type code and validity on the
            // key day, and it must begin exactly on the key day.
            if (r && markedCodes.count(code) && validOn(*table, keyDay) &&
                beginsOnKeyDay(*table, "VON"))
                onKeyDate.entries.emplace_back(
                    r->who, std::string(what) + " der Leistungsart \"" + code + "\" ab " + keyDate +
                                " wird " + "selbst auf \"" + prefix + code + "\" umgestellt");
        }
    }
    for (const auto& [file, owner] : {std::pair{tables::kResidentPositions, "IntBTRNr"},
                                      std::pair{tables::kPayerPositions, ""}}) {
        if (!session.exists(clientDir, file)) continue;
        KELMORA_ASSIGN_OR_RETURN(auto table, session.open(clientDir, file));
        for (table->first(); !table->eof(); table->next()) {
            const auto position = numberOf(*table, "IntBerPosNr");
            auto pos = position ? positions.find(*position) : positions.end();
            if (pos == positions.end() || !validOn(*table, keyDay) ||
                !beginsOnKeyDay(*table, "VON"))
                continue;
            std::string who = "Kostenpflichtigenspezifische Position #" + textOf(*table, "INTNR");
            if (*owner) {
                const Resident* r = movable(numberOf(*table, owner));
                if (!r) continue;
                who = r->who;
            }
            onKeyDate.entries.emplace_back(who, "Berechnungsposition ab " + keyDate +
                                                    " wird selbst auf \"" + pos->second.kbz +
                                                    "\" umgestellt");
        }
    }

    auto print = [&](const Section& section, const char* counted) {
        // The count in each heading is of distinct names, so a resident with several entries
        // counts once. "keine" stands in for an empty section.
        std::set<std::string> distinct;
        for (const auto& e : section.entries) distinct.insert(e.first);
        lines.push_back(section.title + " (" + std::to_string(distinct.size()) + " " + counted +
                        "):");
        if (section.entries.empty()) lines.push_back("  keine");
        for (const auto& [who, text] : section.entries) lines.push_back("  " + who + ": " + text);
        lines.push_back("");
    };
    print(mismatches, "Betreute");
    print(prices, "Berechnungspositionen");
    print(eakPending, "Betreute");
    print(onKeyDate, "Betreute oder Kostenpflichtige");
    // The summary counts every marked service type and every position linked to one, not only
    // those with entries.
    lines.push_back(std::to_string(marked.size()) + " Leistungsarten zur Umstellung ausgewählt, " +
                    std::to_string(positions.size()) + " Berechnungspositionen betroffen.");
    return lines;
}

}  // namespace kelmora::billing
