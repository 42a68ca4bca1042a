/*
 * Builds the demo suite's residents in two ways: randomResident draws a plausible resident from an
 * Rng and the sample texts, and applyScenario rewrites an already built resident into one of the
 * made-to-order cases while keeping its personal data. Both fill the same Resident record: a
 * current stay, earlier stays, care levels, billing assignments, absences and personal positions.
 * assignStay adds a stay's standard assignments, while resetStay and setLevels give applyScenario
 * a clean stay and defaulted level records to edit. Dates are Day values, placed relative to
 * kKeyDate, with kOpenEnd for an open end.
 */
#pragma once
// The demo suite's residents: random ones, and the 45 made-to-order cases every suite holds
// (a level that begins on the key date, "3h", no level, a stay ending on the key date …).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/billing_catalogue.h"
#include "demo/random_source.h"
#include "demo/sample_texts.h"

namespace kelmora::demo::detail {

// ------------------------------------------------------------------ residents

struct Stay {
    // A zero date means none: code tests exit == 0 for a stay still running, and case 27 uses an
    // entry of 0 for a stay without entry date.
    Day entry = 0, exit = 0, contract = 0;
    // The standard service code on workdays and on weekends; short-term stays set both to "KZP",
    // and scenarios 30 to 32 store an empty, "ANWE" or lower-case value here.
    std::string workdays = "ANW", weekends = "ANW";
    std::string entryReason, exitReason;
};

// A validity range from..to, with to = kOpenEnd when open; written is the day of recording and by
// the recorder's initials, which setLevels fills in when they are 0 or empty.
struct CareLevel {
    std::string level;  // "" is a record without level
    Day from = 0, to = 0;
    Day written = 0;
    std::string by;
};

// serviceType is looked up with serviceTypeNr(kbz) when the record is made, so a later change of
// kbz (case 39) leaves the number as it was; to is kOpenEnd, a real end, or 0 in case 38.
struct Assignment {
    std::string kbz;  // as stored in LstKBZ
    int serviceType = 0;
    Day from = 0, to = 0;
    double count = 1;
    std::string remark;
};

// An absence refers to an assignment by its kbz; case 41 also stores one with to = 0 and no link.
struct Absence {
    std::string kbz;
    Day from = 0, to = 0;
    std::string reason;
    bool linked = true;  // INT1 names the resident's assignment of the service type
};

// In random residents the name is copied from the catalogue entry of the position; the scenarios
// write their own names.
struct PersonalPosition {
    std::string position;
    std::string name;  // BerPosName
    Day from = 0, to = 0;
    double price = 0;  // 0: the general price
};

// kbz is built from the surname and bnr; station 0 and an empty room stand for a resident without
// station (case 34).
struct Resident {
    int intnr = 0, bnr = 0;
    std::string kbz, salutation, surname, firstName, birthName, birthPlace;
    Day born = 0;
    std::string street, plz, town, phone, confession, insurer, insuranceNo;
    int station = 0;
    std::string room;
    bool active = true, locked = false;
    Stay current;
    std::vector<Stay> history;      // records of GP_EAZeiten.DB, oldest first
    bool currentInHistory = false;  // the current stay is recorded there as well
    // False only for about one random resident in twelve and for case 28, whose note calls it the
    // case without a record in GP_BTRSTAMM2.
    bool hasSecondPart = true;
    // Drawn in randomResident as 45 yes, 5 blank and 50 no out of 100; the level lambda of
    // applyScenario sets only 1 or 0, and case 29 sets -1.
    int eak = 0;  // -1 blank, 0 no, 1 yes
    std::string doctor, guardian, remark;
    std::vector<CareLevel> levels;
    std::vector<Assignment> assignments;
    std::vector<Absence> absences;
    std::vector<PersonalPosition> positions;
};

// Counts characters, not bytes, so a two-byte umlaut uses one of the letters; e.g. "Müller" with 4
// gives "MÜLL", and "Süß" gives "SÜß" because only ä, ö and ü are mapped to capitals.
inline std::string upperInitials(const std::string& surname, std::size_t letters) {
    // The first `letters` characters of a UTF-8 name in capitals (umlauts included).
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < surname.size() && count < letters;) {
        const unsigned char c = static_cast<unsigned char>(surname[i]);
        if (c < 0x80) {
            out += static_cast<char>(std::toupper(c));
            ++i;
        } else {
            // The length of a multi-byte character follows from its lead byte: 110xxxxx starts two
            // bytes, 1110xxxx three, anything else is taken as four.
            std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            std::string ch = surname.substr(i, len);
            if (ch == "ä") ch = "Ä";
            if (ch == "ö") ch = "Ö";
            if (ch == "ü") ch = "Ü";
            out += ch;
            i += len;
        }
        ++count;
    }
    return out;
}

// In ascending order; randomResident's earlier-level draw indexes only the front of this array.
inline const std::array<const char*, 5> kLevelCodes = {"0", "1", "2", "3", "3H"};

// Cumulative bands of a draw below 100: 7 for "0", 30 for "1", 33 for "2", 23 for "3" and 7 for
// "3H"; e.g. r = 50 is past 37 but below 70 and gives "2".
inline std::string randomLevel(Rng& rng) {
    const int r = rng.below(100);
    return r < 7 ? "0" : r < 37 ? "1" : r < 70 ? "2" : r < 93 ? "3" : "3H";
}

inline int stayDays(Rng& rng, int lo, int hi) {
    return rng.between(lo, hi);
}

// The assignments that go with a stay: the standard service type and board and lodging.
inline void assignStay(Resident& r, const Stay& s, bool shortTerm, Day to) {
    // Three assignments from the stay's entry up to `to`, each with count 1: the main service
    // first, so assignments[0] is it whenever the list was empty before. `to` is separate from
    // s.exit so that a leaver's assignments can stay open.
    const std::string main = shortTerm ? "KZP" : "ANW";
    r.assignments.push_back({main, serviceTypeNr(main), s.entry, to, 1, ""});
    r.assignments.push_back({"UV", serviceTypeNr("UV"), s.entry, to, 1, ""});
    r.assignments.push_back({"INV", serviceTypeNr("INV"), s.entry, to, 1, ""});
}

// A resident with random, plausible data; most are present on the key date.
inline Resident randomResident(Rng& rng, int intnr, int bnr) {
    Resident r;
    r.intnr = intnr;
    r.bnr = bnr;
    // The sex decides the salutation, the first-name list and whether a birth name may be drawn.
    const bool female = rng.chance(72);
    r.salutation = female ? "Frau" : "Herr";
    r.firstName = female ? rng.pick(kFemaleNames) : rng.pick(kMaleNames);
    r.surname = rng.pick(kSurnames);
    if (female && rng.chance(55)) r.birthName = rng.pick(kSurnames);
    // The initials plus bnr, e.g. "MÜLL" and 17 give "MÜLL17"; a short surname such as "Koch"
    // contributes all its letters.
    r.kbz = upperInitials(r.surname, 4) + std::to_string(bnr);
    // One draw per statement: the order in which function arguments are evaluated is
    // unspecified, and the suite must not depend on the compiler.
    const int bornDay = rng.between(1, 28);
    // Days are drawn from 1 to 28 so that every month yields a valid date.
    const int bornMonth = rng.between(1, 12);
    r.born = day(bornDay, bornMonth, rng.between(1918, 1952));
    // One town serves for postcode, town name and phone area code so that they agree; the
    // birthplace is a second, independent draw.
    const Town& home = rng.pick(kTowns);
    r.birthPlace = rng.pick(kTowns).name;
    r.street = rng.pick(kStreets);
    r.street += " " + std::to_string(rng.between(1, 120));
    r.plz = home.plz;
    r.town = home.name;
    if (rng.chance(70))
        r.phone = std::string(home.area) + "/" + std::to_string(rng.between(20000, 989999));
    r.confession = rng.pick(kConfessions);
    r.insurer = rng.pick(kInsurers);
    // One capital letter followed by a nine-digit number.
    r.insuranceNo = std::string(1, static_cast<char>('A' + rng.below(26)));
    r.insuranceNo += std::to_string(rng.between(100000000, 999999999));
    r.station = rng.between(1, kLongTermStations);
    // Station, ".0" or ".1", one digit and sometimes "a", e.g. station 3 with ".0" and 7 gives
    // "3.07" or "3.07a".
    r.room = std::to_string(r.station) + (rng.chance(50) ? ".0" : ".1");
    r.room += std::to_string(rng.between(1, 9));
    if (rng.chance(30)) r.room += "a";
    r.doctor = rng.pick(kDoctors);
    if (rng.chance(35)) {
        r.guardian = rng.chance(50) ? "Tochter: " : "Sohn: ";
        r.guardian += rng.pick(kFemaleNames);
        r.guardian += std::string(" ") + rng.pick(kSurnames);
    }

    // The current stay and how it relates to the key date.
    Stay& s = r.current;
    // kind below 8 makes a leaver, 8 or 9 an entry after the key date, 96 to 99 a short-term stay;
    // all others stay present.
    const int kind = rng.below(100);
    const bool shortTerm = kind >= 96;
    const int entryDay = rng.between(1, 28);
    const int entryMonth = rng.between(1, 12);
    s.entry = day(entryDay, entryMonth, rng.between(2006, 2016));
    // Entries drawn past the cutoff are moved back by 400 so that random entries lie well before
    // the key date.
    if (s.entry > day(31, 10, 2016)) s.entry -= 400;
    s.entryReason = rng.pick(kEntryReasons);
    if (kind < 8) {  // left before the key date
        // The exit is capped, so a long drawn stay still ends at the cap date.
        s.exit = std::min(s.entry + stayDays(rng, 30, 3000), day(20, 12, 2016));
        s.exitReason = rng.pick(kExitReasons);
        r.active = rng.chance(30);  // not every leaver has been deactivated yet
    } else if (kind < 10) {         // enters after the key date
        // Replaces the drawn entry with one 1 to 89 after the key date and leaves the exit at 0.
        s.entry = kKeyDate + stayDays(rng, 1, 89);
        s.entryReason = "Aufnahme (geplant)";
    } else if (shortTerm) {
        // Entry 3 to 25 before the key date and exit 28 after entry, so the stay ends at least 3
        // after the key date and always spans it.
        s.entry = kKeyDate - stayDays(rng, 3, 25);
        s.exit = s.entry + 28;
        s.exitReason = "Ende Kurzzeitpflege";
        s.workdays = s.weekends = "KZP";
        s.entryReason = "Kurzzeitpflege";
        r.station = kShortTermStation;
        r.room = "K." + std::to_string(rng.between(1, 12));
    } else {
        // Present residents are occasionally inactive, the case scenario 18 shows on purpose.
        r.active = !rng.chance(3);
    }
    r.locked = rng.chance(3);
    // Computed after the branches so that it follows the final entry, including the moved entry of
    // future residents: 0 to 9 before it.
    s.contract = s.entry - rng.below(10);
    if (!shortTerm && rng.chance(6)) s.weekends = "ANWE";

    // Earlier stays, recorded in the stay table.
    if (!shortTerm && rng.chance(18)) {
        // The first earlier stay begins 400 to 2000 before the current entry; each next one starts
        // 30 to 200 after the previous exit.
        Day at = s.entry - stayDays(rng, 400, 2000);
        const int earlier = rng.between(1, 2);
        for (int k = 0; k < earlier; ++k) {
            Stay old;
            old.entry = at;
            old.exit = at + stayDays(rng, 14, 120);
            // Clamped so that no earlier stay reaches into the current one.
            if (old.exit >= s.entry) old.exit = s.entry - 1;
            old.contract = old.entry - 2;
            const bool kzp = rng.chance(60);
            old.workdays = old.weekends = kzp ? "KZP" : "ANW";
            old.entryReason = kzp ? "Kurzzeitpflege" : rng.pick(kEntryReasons);
            old.exitReason = kzp ? "Ende Kurzzeitpflege" : "Rückkehr in die eigene Wohnung";
            r.history.push_back(old);
            at = old.exit + stayDays(rng, 30, 200);
            // Stops once the next start would come within 10 of the current entry, so a resident
            // may get one stay although two were drawn.
            if (at >= s.entry - 10) break;
        }
        r.currentInHistory = rng.chance(60);
    }

    // Care levels: the level on entry, and for many a later change.
    const int roll = rng.below(100);
    const std::string by = rng.pick(kStaff);
    if (roll < 4) {
        // no care level recorded
    } else if (roll < 5) {
        // An open record whose level is the empty string, written two after entry.
        r.levels.push_back({"", s.entry, kOpenEnd, s.entry + 2, by});
    } else if (roll < 7 && s.entry < kKeyDate) {
        // already converted by hand
        const std::string old = randomLevel(rng);
        // The old level ends the day before the key date and a "G" level of 1 to 5 follows from
        // the key date, recorded a day later by "KMV".
        r.levels.push_back({old, s.entry, kKeyDate - 1, s.entry + 3, by});
        r.levels.push_back(
            {"G" + std::to_string(rng.between(1, 5)), kKeyDate, kOpenEnd, kKeyDate + 1, "KMV"});
    } else {
        std::string level = randomLevel(rng);
        Day from = s.entry;
        // The entry + 100 guard keeps the range for the change date non-empty, since it starts 90
        // after entry and ends at the earlier of entry + 1500 and the cap.
        if (rng.chance(45) && s.entry + 100 < day(30, 11, 2016)) {
            const Day change =
                rng.between(s.entry + 90, std::min(s.entry + 1500, day(30, 11, 2016)));
            // A resident at level "0" keeps "0" before the change; otherwise the earlier level
            // comes from the front of kLevelCodes.
            const std::string before =
                level == "0" ? "0" : kLevelCodes[static_cast<std::size_t>(rng.below(2))];
            r.levels.push_back({before, from, change - 1, from + 5, by});
            from = change;
        }
        // The current level runs open from entry or from the change date and is written 0 to 19
        // after it starts.
        r.levels.push_back({level, from, kOpenEnd, from + rng.below(20), by});
    }

    r.hasSecondPart = rng.chance(92);
    const int e = rng.below(100);
    r.eak = e < 45 ? 1 : e < 50 ? -1 : 0;

    // Billing: the assignments of every stay, some extras, absences, own positions.
    for (const Stay& old : r.history) assignStay(r, old, old.workdays == "KZP", old.exit);
    // Leavers' assignments are not always closed.
    const bool closed = shortTerm || (s.exit != 0 && rng.chance(50));
    // Short-term stays are closed at their exit; a leaver's assignments are closed in about half
    // of the cases and otherwise stay open.
    assignStay(r, s, shortTerm, closed ? s.exit : kOpenEnd);
    // Single room from up to 199 after entry, open-ended.
    if (!shortTerm && rng.chance(25))
        r.assignments.push_back(
            {"EZ", serviceTypeNr("EZ"), s.entry + rng.below(200), kOpenEnd, 1, "Einzelzimmer"});
    // Starts on the first of a drawn month and stays open.
    if (rng.chance(8))
        r.assignments.push_back({"pg_Z", serviceTypeNr("pg_Z"), day(1, rng.between(1, 12), 2016),
                                 kOpenEnd, 1, "Tageszeitung"});
    // Only for present long-term residents who entered more than 30 before the key date.
    if (!shortTerm && s.exit == 0 && s.entry < kKeyDate - 30 && rng.chance(10)) {
        Absence a;
        a.kbz = "ANW";
        a.reason = rng.pick(kAbsenceReasons);
        // From 1 to 12 before to 0 to 14 after the key date, so the absence covers the key date.
        if (rng.chance(30)) {
            a.from = kKeyDate - stayDays(rng, 1, 12);
            a.to = kKeyDate + stayDays(rng, 0, 14);
        } else {
            // Otherwise the absence starts no earlier than 10 after entry and lasts 3 to 21.
            a.from = std::max(s.entry + 10, day(1, 1, 2016) + rng.below(300));
            a.to = a.from + stayDays(rng, 3, 21);
        }
        r.absences.push_back(a);
    }
    // One position in about 12 residents: single room at price 3.00, foot care at the general
    // price, or a care-level amount.
    if (rng.chance(12)) {
        PersonalPosition p;
        const int which = rng.below(3);
        if (which == 0) {
            p.position = "EZ";
            p.price = 3.00;
        } else if (which == 1) {
            p.position = "FUSS";
        } else {
            // The last record is the latest one, since levels are pushed in order; an empty list,
            // "0", "" or a "G" code falls back to "LK1".
            const std::string level = r.levels.empty() ? "" : r.levels.back().level;
            p.position = level == "1" || level == "2" || level == "3" || level == "3H"
                             ? "LK" + level
                             : "LK1";
        }
        p.name = position(p.position).name;
        // when 0 to 5 starts on the first of a month and stays open, 6 and 7 give a closed range,
        // 8 and 9 start later and stay open.
        const int when = rng.below(10);
        p.from = when < 6   ? day(1, rng.between(1, 12), 2016)
                 : when < 8 ? day(1, 1, 2015)
                            : day(1, 3, 2017);
        p.to = when == 6 || when == 7 ? day(30, 6, 2016) : kOpenEnd;
        r.positions.push_back(p);
    }
    return r;
}

// The first residents of every client are made to order: each shows one case that the
// conversions treat in its own way.
inline constexpr int kScenarioCount = 45;

// Shown in the residents' remark field, so that a user of the demo suite finds each case.
inline constexpr std::array<const char*, kScenarioCount> kScenarioNotes = {
    "Pflegestufe 2 mit EAK",
    "Pflegestufe 3H ohne EAK",
    "Pflegestufe 3H mit EAK",
    "Pflegestufe 0 ohne EAK",
    "Pflegestufe 0 mit EAK",
    "Pflegestufe 1 ohne EAK",
    "Pflegestufe 1 mit EAK",
    "Pflegestufe 3 ohne EAK",
    "Pflegestufe 3 mit EAK",
    "keine Pflegestufe erfasst",
    "Pflegestufe ohne Wert",
    "bereits auf Pflegegrad G2 umgestellt",
    "zwei Pflegestufen am Stichtag gültig",
    "Pflegestufe endet am Stichtag",
    "Pflegestufe endet am Vortag des Stichtags",
    "Pflegestufe beginnt am Stichtag",
    "Pflegestufe befristet bis 31.03.2017",
    "Pflegestufe klein geschrieben (3h)",
    "nicht aktiv, aber anwesend",
    "gesperrt",
    "vor dem Stichtag ausgezogen, noch aktiv",
    "vor dem Stichtag ausgezogen, nicht aktiv",
    "Einzug nach dem Stichtag",
    "Auszug am Stichtag",
    "Einzug am Stichtag",
    "frühere Kurzzeitpflege, aktueller Aufenthalt in beiden Tabellen",
    "früherer abgeschlossener Aufenthalt",
    "Aufenthalt ohne Ein- und Austrittsdatum",
    "ohne Datensatz in GP_BTRSTAMM2",
    "EAK-Kennzeichen leer",
    "Standardleistung am Wochenende leer",
    "Standardleistung am Wochenende ANWE",
    "Standardleistung klein geschrieben (anw)",
    "Kurzzeitpflege über den Stichtag",
    "ohne Station",
    "Zuordnung ANW beginnt am Stichtag",
    "zwei Zuordnungen ANW am Stichtag gültig",
    "Zuordnung ANW befristet bis 30.06.2017",
    "Zuordnung ANW ohne Ende",
    "Zuordnung klein geschrieben (anw)",
    "Absetzung ohne gültige Zuordnung",
    "Absetzungen vor, am und nach dem Stichtag",
    "betreutenspezifische Positionen in allen Gültigkeitsfällen",
    "drei betreutenspezifische Positionen am Stichtag gültig",
    "betreutenspezifische Position mit Text \"Pst. 1\"",
};

// Callers pass written = 0 and by = "" to get the defaults: written three after the level starts,
// recorded by "GS"; explicit values, as in case 11, are kept.
inline void setLevels(Resident& r, std::vector<CareLevel> levels) {
    for (auto& l : levels) {
        if (l.written == 0) l.written = l.from + 3;
        if (l.by.empty()) l.by = "GS";
    }
    r.levels = std::move(levels);
}

// Gives applyScenario a bare current stay: contract three before entry (0 when entry is 0), no
// earlier stays, absences or positions, and fresh assignments closed at exit or open. Care levels
// are left untouched.
inline void resetStay(Resident& r, Day entry, Day exit = 0) {
    r.current = Stay();
    r.current.entry = entry;
    r.current.exit = exit;
    r.current.contract = entry == 0 ? 0 : entry - 3;
    r.current.entryReason = "Aufnahme aus häuslicher Pflege";
    r.history.clear();
    r.currentInHistory = false;
    r.assignments.clear();
    r.absences.clear();
    r.positions.clear();
    // A resident built as short-term would otherwise keep the short-term station and its "K." room
    // in a long-term scenario.
    r.station = r.station == kShortTermStation ? 1 : r.station;
    // rfind with position 0 tests whether the room starts with "K.".
    if (r.room.rfind("K.", 0) == 0) r.room = "1.01";
    assignStay(r, r.current, false, exit == 0 ? kOpenEnd : exit);
}

// scenario must lie in 0..44; it indexes kScenarioNotes without a bound check, and each note
// belongs to the case of the same number.
inline void applyScenario(Resident& r, int scenario) {
    const Day open = kOpenEnd;
    // Flags left by randomResident are reset first so that only the case below changes them.
    r.active = true;
    r.locked = false;
    r.hasSecondPart = true;
    r.eak = 0;
    // Entry day 2 to 21, month 1 to 12 and year 2010 to 2014, always a valid date; e.g. scenario
    // 13 gives day 15, month 2, year 2013.
    resetStay(r, day(2 + scenario % 20, 1 + scenario % 12, 2010 + scenario % 5));
    // One open level from entry, or from a fixed start when entry is 0, plus the EAK flag as 1 or
    // 0.
    auto level = [&](const char* code, bool eak) {
        const Day since = r.current.entry == 0 ? day(1, 1, 2008) : r.current.entry;
        setLevels(r, {{code, since, open, 0, ""}});
        r.eak = eak ? 1 : 0;
    };
    switch (scenario) {
        case 0:
            level("2", true);
            break;
        case 1:
            level("3H", false);
            break;
        case 2:
            level("3H", true);
            break;
        case 3:
            level("0", false);
            break;
        case 4:
            level("0", true);
            break;
        case 5:
            level("1", false);
            break;
        case 6:
            level("1", true);
            break;
        case 7:
            level("3", false);
            break;
        case 8:
            level("3", true);
            break;
        case 9:
            // resetStay keeps the levels drawn by randomResident, so they must be cleared here.
            r.levels.clear();
            break;  // no care level at all
        case 10:
            setLevels(r, {{"", day(1, 6, 2015), open, 0, ""}});
            break;
        case 11:  // converted already
            setLevels(r, {{"1", day(1, 3, 2014), kKeyDate - 1, 0, ""},
                          {"G2", kKeyDate, open, kKeyDate + 1, "KMV"}});
            break;
        // Both records are open, so the older one still overlaps the newer one on the key date.
        case 12:  // two records valid on the key date
            setLevels(r,
                      {{"1", day(1, 2, 2014), open, 0, ""}, {"2", day(1, 6, 2016), open, 0, ""}});
            break;
        // The first ends on the key date and the next starts the day after, so only "2" is valid
        // on it.
        case 13:  // ends on the key date
            setLevels(r,
                      {{"2", day(1, 5, 2015), kKeyDate, 0, ""}, {"3", kKeyDate + 1, open, 0, ""}});
            break;
        // Neither record is valid on the key date itself.
        case 14:  // ends the day before, the next begins after the key date
            setLevels(
                r, {{"1", day(1, 5, 2015), kKeyDate - 1, 0, ""}, {"2", kKeyDate + 1, open, 0, ""}});
            break;
        case 15:  // begins on the key date
            setLevels(r,
                      {{"1", day(1, 3, 2015), kKeyDate - 1, 0, ""}, {"2", kKeyDate, open, 0, ""}});
            break;
        case 16:  // limited end after the key date, successor already recorded
            setLevels(r, {{"2", day(1, 3, 2016), day(31, 3, 2017), 0, ""},
                          {"3", day(1, 4, 2017), open, 0, ""}});
            break;
        case 17:
            level("3h", false);
            break;  // typed in lower case
        case 18:
            level("2", false);
            r.active = false;
            break;
        case 19:
            level("1", true);
            r.locked = true;
            // A locked resident also gets an absence around the key date and a personal position,
            // so locking is seen together with billing data.
            r.absences.push_back(
                {"ANW", kKeyDate - 5, kKeyDate + 5, "Krankenhausaufenthalt", true});
            r.positions.push_back(
                {"LK1", "Leistungsbetrag Pflegekasse Pst. 1", day(1, 7, 2016), open, 0});
            break;
        case 20:
            // resetStay closes the assignments at exit, so they are cleared and rebuilt open.
            resetStay(r, day(1, 4, 2013), day(30, 11, 2016));
            r.current.exitReason = "Verstorben";
            r.assignments.clear();
            assignStay(r, r.current, false, open);  // assignments never closed
            level("2", false);
            break;
        case 21:
            // The exit lies months before the key date, and the resident is marked inactive.
            resetStay(r, day(1, 9, 2012), day(15, 6, 2016));
            r.current.exitReason = "Umzug in andere Einrichtung";
            level("3", true);
            r.active = false;
            break;
        case 22:
            // Entry and the only level start on the same day.
            resetStay(r, day(15, 1, 2017));
            r.current.entryReason = "Aufnahme (geplant)";
            setLevels(r, {{"1", day(15, 1, 2017), open, 0, ""}});
            break;
        case 23:
            // Exit on the key date, so resetStay closes the assignments on the key date too.
            resetStay(r, day(1, 2, 2014), kKeyDate);
            r.current.exitReason = "Verstorben";
            level("2", false);
            break;
        case 24:
            // The stay and its only level start on the key date; the contract is three before.
            resetStay(r, kKeyDate);
            setLevels(r, {{"1", kKeyDate, open, 0, ""}});
            break;
        case 25: {  // earlier short-term stay; the current stay is recorded in both tables
            Stay old;
            old.entry = day(1, 3, 2011);
            old.exit = day(28, 3, 2011);
            old.contract = day(25, 2, 2011);
            old.workdays = old.weekends = "KZP";
            old.entryReason = "Kurzzeitpflege";
            old.exitReason = "Ende Kurzzeitpflege";
            // resetStay clears history and assignments, so it must run before the old stay and its
            // assignments are added.
            resetStay(r, day(2, 5, 2012));
            r.history.push_back(old);
            r.currentInHistory = true;
            assignStay(r, old, true, old.exit);
            level("2", true);
            break;
        }
        case 26: {  // an old closed stay in the stay table, the current one only in the master
            Stay old;
            old.entry = day(1, 2, 2009);
            old.exit = day(31, 7, 2010);
            old.contract = day(28, 1, 2009);
            old.entryReason = "Aufnahme aus dem Krankenhaus";
            old.exitReason = "Rückkehr in die eigene Wohnung";
            // No resetStay here: the stay from the start of applyScenario stays current, and the
            // old stay's assignments follow it, so assignments[0] remains the current main
            // service.
            r.history.push_back(old);
            assignStay(r, old, false, old.exit);
            level("3", false);
            break;
        }
        case 27:  // a stay without entry and exit date
            r.current.entry = 0;
            r.current.contract = 0;
            // assignStay took the old entry as start, so the assignments are moved to the same
            // fixed start as the level.
            for (auto& a : r.assignments) a.from = day(1, 1, 2008);
            setLevels(r, {{"2", day(1, 1, 2008), open, 0, ""}});
            break;
        case 28:
            level("2", true);
            r.hasSecondPart = false;
            break;
        case 29:
            level("1", true);
            r.eak = -1;
            break;
        case 30:
            level("2", false);
            r.current.weekends = "";
            break;
        case 31:
            level("1", false);
            r.current.weekends = "ANWE";
            break;
        case 32:
            level("3", false);
            r.current.workdays = r.current.weekends = "anw";
            break;
        case 33:
            // No resetStay: the stay is rebuilt by hand as short-term around the key date, and its
            // assignments are replaced with closed ones.
            r.station = kShortTermStation;
            r.room = "K.04";
            r.current = Stay();
            r.current.entry = day(12, 12, 2016);
            r.current.exit = day(9, 1, 2017);
            r.current.contract = day(10, 12, 2016);
            r.current.workdays = r.current.weekends = "KZP";
            r.current.entryReason = "Kurzzeitpflege";
            r.current.exitReason = "Ende Kurzzeitpflege";
            r.assignments.clear();
            assignStay(r, r.current, true, r.current.exit);
            setLevels(r, {{"1", day(12, 12, 2016), open, 0, ""}});
            break;
        case 34:
            level("2", false);
            r.station = 0;
            r.room.clear();
            break;
        case 35:  // the assignment begins on the key date
            level("2", false);
            // assignments[0] is the current "ANW" from resetStay; it ends the day before and a new
            // one starts on the key date.
            r.assignments[0].to = kKeyDate - 1;
            r.assignments.push_back(
                {"ANW", serviceTypeNr("ANW"), kKeyDate, open, 1, "neuer Heimvertrag"});
            break;
        case 36:  // two assignments of the same service type valid on the key date
            level("1", false);
            r.assignments.push_back(
                {"ANW", serviceTypeNr("ANW"), day(1, 10, 2016), open, 1, "doppelt erfasst"});
            break;
        case 37:
            level("3", false);
            r.assignments[0].to = day(30, 6, 2017);
            break;
        case 38:
            level("2", false);
            // An end of 0 instead of kOpenEnd.
            r.assignments[0].to = 0;
            break;
        case 39:
            level("2", true);
            // Only the kbz is lower-cased; the service type number stays that of "ANW".
            r.assignments[0].kbz = "anw";
            break;
        case 40:  // an absence whose assignment has already ended
            level("2", false);
            // The assignment ends before the absence begins, so the absence has no valid
            // assignment.
            r.assignments[0].to = day(30, 11, 2016);
            r.absences.push_back({"ANW", day(15, 12, 2016), day(15, 1, 2017), "Kur", true});
            break;
        case 41:
            level("3", true);
            r.absences.push_back(
                {"ANW", day(1, 8, 2016), day(14, 8, 2016), "Urlaub bei Angehörigen", true});
            r.absences.push_back(
                {"ANW", day(20, 12, 2016), day(8, 1, 2017), "Krankenhausaufenthalt", true});
            // Absences lie before, around and after the key date; the last has no end and is not
            // linked.
            r.absences.push_back({"ANW", day(15, 2, 2017), day(28, 2, 2017), "Kur", true});
            r.absences.push_back({"ANW", day(1, 12, 2016), 0, "Ende nicht erfasst", false});
            break;
        case 42:  // own billing positions in every validity case
            level("2", false);
            // A price of 0 means the general price; the ranges cover a start before the key date,
            // one that has ended, one after it, one on it and one with end 0.
            r.positions = {
                {"EZ", "Einzelzimmerzuschlag (Sonderpreis)", day(1, 7, 2016), open, 2.50},
                {"FUSS", "Fußpflege monatlich", day(1, 1, 2016), open, 0},
                {"LK2", "Leistungsbetrag Pflegekasse Pst. 2", day(1, 1, 2015), day(30, 6, 2016), 0},
                {"PS2", "Pflegesatz Pflegestufe 2", day(1, 3, 2017), open, 0},
                {"UV", "Unterkunft und Verpflegung", kKeyDate, open, 21.90},
                {"INV", "Investitionskosten", day(1, 1, 2016), 0, 16.00},
            };
            break;
        case 43:  // three positions of the same service type valid on the key date
            level("2", true);
            // All three start on the same day and stay open, so all are valid on the key date.
            r.positions = {
                {"PS2", "Pflegesatz Pst. 2", day(1, 7, 2016), open, 0},
                {"LK2", "Leistungsbetrag Pflegestufe 2", day(1, 7, 2016), open, 0},
                {"AUSB", "Ausbildungsumlage", day(1, 7, 2016), open, 0},
            };
            break;
        case 44:
            level("1", false);
            r.positions = {
                {"LK1", "Pst. 1 lt. Bescheid der Pflegekasse", day(1, 5, 2016), open, 0}};
            break;
        // Numbers without a case keep the reset resident and only get a note.
        default:
            break;
    }
    r.remark = std::string("Demo: ") + kScenarioNotes[static_cast<std::size_t>(scenario)];
}

}  // namespace kelmora::demo::detail
