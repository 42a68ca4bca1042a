/*
 * Holds the demo suite's billing scheme as constexpr arrays and small functions that build vectors
 * of rows. Rows refer to each other by short name (kbz) as plain strings: links, prices, formulas
 * and accounts name service types and positions this way. serviceTypeNr and positionNr turn a
 * short name into its 1-based place in its array. Dates are Day values made with day(day, month,
 * year), kKeyDate and kOpenEnd. The data includes uneven cases such as an inactive station, a link
 * to "-", a price whose end is 0 and short names that differ only in case.
 */
#pragma once
// The demo suite's stations and billing scheme: service types, billing positions per care
// level, their links, prices, formulas and account assignments, as a care home keeps them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/random_source.h"

namespace kelmora::demo::detail {

// ------------------------------------------------------------------ catalogue of the billing
// scheme

struct Station {
    const char* kbz;
    const char* name;
    const char* floor;
    const char* head;
    const char* phone;
    int beds;
    bool active;
};
// HAUS3 is the only entry with active false, no beds and an empty floor, head and phone.
inline constexpr std::array<Station, 7> kStations = {{
    {"ROSE", "Wohnbereich Rosengarten", "EG", "Schwester Bärbel Köhler", "0931/4711-210", 32, true},
    {"LINDE", "Wohnbereich Lindenhof", "1. OG", "Pfleger Jürgen Weiß", "0931/4711-220", 30, true},
    {"SONNE", "Wohnbereich Sonnenblick", "2. OG", "Schwester Käthe Müller", "0931/4711-230", 28,
     true},
    {"MÜHLE", "Wohnbereich Am Mühlbach", "Anbau EG", "Frau Grete Strauß", "0931/4711-240", 24,
     true},
    {"EICHE", "Wohnbereich Eichenhain", "Anbau 1. OG", "Herr Günther Groß", "0931/4711-250", 26,
     true},
    {"KZP", "Kurzzeitpflege", "EG", "Frau Anneliese Schäfer", "0931/4711-260", 12, true},
    {"HAUS3", "Haus 3 (geschlossen)", "", "", "", 0, false},
}};
// The long-term stations are the first five entries of kStations, indices 0 to 4.
inline constexpr int kLongTermStations = 5;  // ROSE .. EICHE
inline constexpr int kShortTermStation = 6;  // KZP

enum class Detail { None, Active, Blank, SwitchedOff };

struct ServiceType {
    const char* kbz;
    const char* name;
    // kalpos is true only for ANW, KH, URL and ANWE, and absence only for KH and URL.
    bool kalpos;
    bool absence;
    // KH is the only type with Detail::Blank. ALT and PG_X are SwitchedOff, and TP has None.
    Detail detail;
    // Holds colour names such as "clLime", or is empty where a type has none.
    const char* colour;
};
// Stored in this order (INTNR 1, 2, ...), which is not the order of the short names.
inline constexpr std::array<ServiceType, 14> kServiceTypes = {{
    {"ANW", "Anwesend", true, false, Detail::Active, "clLime"},
    {"UV", "Unterkunft und Verpflegung", false, false, Detail::Active, ""},
    {"INV", "Investitionskosten", false, false, Detail::Active, ""},
    {"KH", "Abwesend Krankenhaus", true, true, Detail::Blank, "clRed"},
    {"URL", "Abwesend Urlaub", true, true, Detail::Active, "clYellow"},
    {"KZP", "Kurzzeitpflege", false, false, Detail::Active, "clAqua"},
    {"ALT", "Pflegesatz bis 31.12.2014", false, false, Detail::SwitchedOff, ""},
    {"EZ", "Einzelzimmerzuschlag", false, false, Detail::Active, ""},
    {"TP", "Tagespflege", false, false, Detail::None, "clSilver"},
    {"ANWE", "Anwesend Wochenende", true, false, Detail::Active, "clGreen"},
    {"pg_Z", "Zeitung und Zeitschriften", false, false, Detail::Active, ""},
    {"PG_X", "Testleistung Pflegegrad (gesperrt)", false, false, Detail::SwitchedOff, ""},
    {"FRI", "Friseur", false, false, Detail::Active, ""},
    {"AUSB", "Ausbildungsumlage", false, false, Detail::Active, ""},
}};

// Returns the 1-based place of kbz in kServiceTypes, the INTNR it is stored under, so "KH" gives
// 4; it returns 0 when kbz is absent. The match is exact and case-sensitive, so "PG_Z" would not
// find "pg_Z".
inline int serviceTypeNr(const std::string& kbz) {
    for (std::size_t i = 0; i < kServiceTypes.size(); ++i)
        if (kbz == kServiceTypes[i].kbz) return static_cast<int>(i) + 1;
    return 0;
}
// Precondition: kbz is one of the short names in kServiceTypes, so that serviceTypeNr is at least
// 1.
inline const ServiceType& serviceType(const std::string& kbz) {
    return kServiceTypes[static_cast<std::size_t>(serviceTypeNr(kbz) - 1)];
}

struct Position {
    int lstnr;
    const char* kbz;
    const char* name;
    const char* invoiceText;
    const char* kind;   // B_Art
    const char* use;    // Verwendung
    // Empty for positions that belong to no care level.
    const char* level;  // PStufe
    const char* unit;
    // daily is false for the monthly LK amounts, the KZP2 lump sum, ZEIT and FUSS. Every position
    // with daily true has the unit "Tag".
    bool daily;
};
// The array is not in lstnr order: PSA1 and PSA2, with lstnr 95 and 96, come last, after TP with
// 192.
inline constexpr std::array<Position, 26> kPositions = {{
    {101, "PS0", "Pflegesatz Pflegestufe 0",
     "Pflegesatz Pflegestufe 0 (eingeschränkte Alltagskompetenz)", "PS", "Pflege", "0", "Tag",
     true},
    {102, "PS1", "Pflegesatz Pflegestufe 1", "Pflegesatz Pflegestufe 1", "PS", "Pflege", "1", "Tag",
     true},
    {103, "PS2", "Pflegesatz Pflegestufe 2", "Pflegesatz Pflegestufe 2", "PS", "Pflege", "2", "Tag",
     true},
    {104, "PS3", "Pflegesatz Pflegestufe 3", "Pflegesatz Pflegestufe 3", "PS", "Pflege", "3", "Tag",
     true},
    {105, "PS3H", "Pflegesatz Pflegestufe 3H", "Pflegesatz Härtefall, Pflegestufe 3H", "PS",
     "Pflege", "3H", "Tag", true},
    {111, "LK0", "Leistungsbetrag Pflegekasse St. 0", "abzgl. Leistung der Pflegekasse St.0", "LK",
     "Kasse", "0", "Monat", false},
    {112, "LK1", "Leistungsbetrag Pflegekasse Pst. 1", "abzgl. Leistung der Pflegekasse Pst. 1",
     "LK", "Kasse", "1", "Monat", false},
    {113, "LK2", "Leistungsbetrag Pflegekasse Pst. 2", "abzgl. Leistung der Pflegekasse PST. 2",
     "LK", "Kasse", "2", "Monat", false},
    {114, "LK3", "Leistungsbetrag Pflegekasse Pst. 3", "abzgl. Leistung der Pflegekasse Pst. 3",
     "LK", "Kasse", "3", "Monat", false},
    {115, "LK3H", "Leistungsbetrag Pflegekasse Pst. 3H",
     "abzgl. Leistung der Pflegekasse Pst. 3H (Härtefall)", "LK", "Kasse", "3H", "Monat", false},
    {121, "UV", "Unterkunft und Verpflegung", "Unterkunft und Verpflegung", "UV", "Hotel", "",
     "Tag", true},
    {131, "INV", "Investitionskosten", "Investitionskosten gem. § 82 Abs. 3 SGB XI", "IK", "Invest",
     "", "Tag", true},
    {141, "EZ", "Einzelzimmerzuschlag", "Zuschlag Einzelzimmer", "ZU", "Zuschlag", "", "Tag", true},
    {151, "KZP1", "Kurzzeitpflege Stufe 1", "Kurzzeitpflege Pflegestufe 1", "KZ", "Kurzzeit", "1",
     "Tag", true},
    {152, "KZP2", "Kurzzeitpflege Stufe 2", "Kurzzeitpflege-Pauschale Pflegestufe 2", "KZ",
     "Kurzzeit", "2", "Pauschale", false},
    {153, "KZP3", "Kurzzeitpflege Stufe 3", "Kurzzeitpflege Pflegestufe 3", "KZ", "Kurzzeit", "3",
     "Tag", true},
    {161, "ABW1", "Abwesenheitsvergütung PS 1", "Abwesenheit (75 %) PS 1", "AB", "Abwesenheit", "1",
     "Tag", true},
    {162, "ABW2", "Abwesenheitsvergütung PS 2", "Abwesenheit (75 %) PS 2", "AB", "Abwesenheit", "2",
     "Tag", true},
    {163, "ABW3", "Abwesenheitsvergütung St.3", "Abwesenheit (75 %) St. 3", "AB", "Abwesenheit",
     "3", "Tag", true},
    {171, "AUSB", "Ausbildungsumlage", "Ausbildungsumlage Altenpflege", "AU", "Umlage", "", "Tag",
     true},
    // Made by hand before: equal to the copy of AUSB under the prefix "PG_" with texts kept.
    {172, "PG_AUSB", "Ausbildungsumlage", "Ausbildungsumlage Altenpflege", "AU", "Umlage", "",
     "Tag", true},
    {181, "ZEIT", "Tageszeitung", "Tageszeitung (Abonnement)", "EL", "Einzelleistung", "", "Monat",
     false},
    {182, "FUSS", "Fußpflege", "Medizinische Fußpflege", "EL", "Einzelleistung", "", "Anwendung",
     false},
    {192, "TP", "Tagespflege Stufe 2", "Tagespflege Pflegestufe 2", "TP", "Tagespflege", "2", "Tag",
     true},
    {95, "PSA1", "Pflegesatz Pflegestufe I (alt)", "Pflegesatz Pflegestufe I", "PS", "Pflege", "1",
     "Tag", true},
    {96, "PSA2", "Pflegesatz Pflegestufe II (alt)", "Pflegesatz Pflegestufe II", "PS", "Pflege",
     "2", "Tag", true},
}};

// Returns the place in the array plus 1, not lstnr: positionNr("PSA1") is 25 although its lstnr is
// 95. It returns 0 when kbz is absent.
inline int positionNr(const std::string& kbz) {
    for (std::size_t i = 0; i < kPositions.size(); ++i)
        if (kbz == kPositions[i].kbz) return static_cast<int>(i) + 1;
    return 0;
}
// Precondition: kbz is one of the short names in kPositions.
inline const Position& position(const std::string& kbz) {
    return kPositions[static_cast<std::size_t>(positionNr(kbz) - 1)];
}

// Links between service types and billing positions. "-" names a position that was deleted
// long ago; its link stayed behind.
struct Link {
    const char* serviceType;
    const char* position;
};
// Every service type except FRI and PG_X has at least one link, and every position except PG_AUSB
// and FUSS is linked. The pair EZ to EZ occurs twice.
inline constexpr std::array<Link, 43> kLinks = {{
    {"ANW", "PS0"},  {"ANW", "PS1"},   {"ANW", "PS2"},   {"ANW", "PS3"},   {"ANW", "PS3H"},
    {"ANW", "LK0"},  {"ANW", "LK1"},   {"ANW", "LK2"},   {"ANW", "LK3"},   {"ANW", "LK3H"},
    {"ANW", "AUSB"}, {"ANW", "-"},     {"UV", "UV"},     {"INV", "INV"},   {"KH", "ABW1"},
    {"KH", "ABW2"},  {"KH", "ABW3"},   {"URL", "ABW1"},  {"URL", "ABW2"},  {"URL", "ABW3"},
    {"KZP", "KZP1"}, {"KZP", "KZP2"},  {"KZP", "KZP3"},  {"KZP", "UV"},    {"KZP", "INV"},
    {"KZP", "LK1"},  {"KZP", "LK2"},   {"KZP", "LK3"},   {"ALT", "PSA1"},  {"ALT", "PSA2"},
    {"ALT", "PS1"},  {"EZ", "EZ"},     {"EZ", "EZ"},     {"TP", "TP"},     {"ANWE", "PS0"},
    {"ANWE", "PS1"}, {"ANWE", "PS2"},  {"ANWE", "PS3"},  {"ANWE", "PS3H"}, {"ANWE", "UV"},
    {"ANWE", "INV"}, {"pg_Z", "ZEIT"}, {"AUSB", "AUSB"},
}};
inline constexpr int kDeletedPosition = 999;

// Both ends of a period are inclusive, as the prices show: one ending 31 Dec 2015 is followed by
// one starting 1 Jan 2016. kOpenEnd marks a price with no end.
struct Price {
    const char* position;
    Day from, to;
    double amount;
    const char* remark;
};

// Builds 46 rows on each call, and every entry of kPositions gets at least one price.
inline std::vector<Price> prices() {
    const Day y2013 = day(1, 1, 2013), end2014 = day(31, 12, 2014);
    const Day y2014 = day(1, 1, 2014);
    const Day y2015 = day(1, 1, 2015), end2015 = day(31, 12, 2015);
    const Day y2016 = day(1, 1, 2016), end2016 = day(31, 12, 2016);
    const Day midYear = day(30, 6, 2017), nextHalf = day(1, 7, 2017);
    std::vector<Price> p;
    // Care rates: expired, valid on the key date with a limited end, and agreed for later.
    const std::array<std::array<double, 3>, 5> rates = {{{41.20, 42.35, 43.60},
                                                         {52.10, 53.84, 55.02},
                                                         {67.45, 69.30, 70.95},
                                                         {83.90, 86.12, 88.05},
                                                         {96.40, 98.77, 101.20}}};
    const std::array<const char*, 5> ps = {"PS0", "PS1", "PS2", "PS3", "PS3H"};
    // ps[i] takes row i of rates. For example, PS2 gets 67.45 for 2015, 69.30 from 1 Jan 2016 to
    // 30 Jun 2017 and 70.95 from 1 Jul 2017 on.
    for (std::size_t i = 0; i < ps.size(); ++i) {
        p.push_back({ps[i], y2015, end2015, rates[i][0], "Vergütung 2015"});
        p.push_back({ps[i], y2016, midYear, rates[i][1], "Vergütungsvereinbarung 2016"});
        p.push_back({ps[i], nextHalf, kOpenEnd, rates[i][2], "Vereinbarung ab 01.07.2017"});
    }
    // The care insurance's monthly amounts per care level.
    const std::array<const char*, 5> lk = {"LK0", "LK1", "LK2", "LK3", "LK3H"};
    // Each LK position keeps the same amount in both of its periods: LK1 has 1064 for 2015 and
    // again from 2016 on.
    const std::array<double, 5> amounts = {231, 1064, 1330, 1612, 1995};
    for (std::size_t i = 0; i < lk.size(); ++i) {
        p.push_back({lk[i], y2015, end2015, amounts[i], "Leistungsbetrag § 43 SGB XI"});
        p.push_back({lk[i], y2016, kOpenEnd, amounts[i], "Leistungsbetrag § 43 SGB XI"});
    }
    p.push_back({"UV", y2015, end2015, 21.80, ""});
    p.push_back({"UV", y2016, end2016, 22.40, ""});      // ends the day before the key date
    p.push_back({"UV", kKeyDate, kOpenEnd, 23.15, ""});  // starts on the key date
    // This row's end is 0, not kOpenEnd, and its period overlaps that of the INV price starting in
    // 2016.
    p.push_back({"INV", y2014, 0, 17.60, "Ende nicht erfasst"});
    p.push_back({"INV", y2016, kOpenEnd, 18.90, ""});
    p.push_back({"EZ", y2016, kOpenEnd, 3.50, ""});
    p.push_back({"KZP1", y2016, kOpenEnd, 63.10, ""});
    p.push_back({"KZP2", y2016, kOpenEnd, 1064.5, "Pauschale bis 28 Tage"});
    p.push_back({"KZP3", y2016, kOpenEnd, 91.75, ""});
    p.push_back({"ABW1", y2016, kOpenEnd, 40.38, "75 % des Pflegesatzes"});
    p.push_back({"ABW2", y2016, kOpenEnd, 51.98, "75 % des Pflegesatzes"});
    p.push_back({"ABW3", y2016, kOpenEnd, 64.59, "75 % des Pflegesatzes"});
    p.push_back({"AUSB", y2015, end2015, 2.10, ""});
    p.push_back({"AUSB", y2016, kOpenEnd, 2.35, ""});
    // PG_AUSB gets a single price, equal to the amount AUSB has from the key date on.
    p.push_back({"PG_AUSB", kKeyDate, kOpenEnd, 2.35, ""});
    // The two ZEIT prices meet without a gap, ending 31 Mar 2017 and starting 1 Apr 2017.
    p.push_back({"ZEIT", y2016, day(31, 3, 2017), 32.90, ""});
    p.push_back({"ZEIT", day(1, 4, 2017), kOpenEnd, 34.50, "Preiserhöhung des Verlags"});
    p.push_back({"FUSS", y2016, kOpenEnd, 28.00, ""});
    p.push_back({"TP", y2016, kOpenEnd, 48.20, ""});
    // The PSA rates end on 31 Dec 2014, before any PS rate starts.
    p.push_back({"PSA1", y2013, end2014, 49.80, ""});
    p.push_back({"PSA2", y2013, end2014, 63.70, ""});
    return p;
}

struct Formula {
    const char* position;
    Day from, to;
    const char* name;
    const char* text;
};

// Builds 14 formulas, covering PS0 to PS3H, LK1 to LK3H (LK0 has none), UV, ABW1 and KZP2. PS1 has
// two periods, 2014 to 2015 and from 2016 on. PS2 is split at 30 Jun and 1 Jul 2017, as its prices
// are.
inline std::vector<Formula> formulas() {
    const Day y2014 = day(1, 1, 2014), end2015 = day(31, 12, 2015), y2016 = day(1, 1, 2016);
    const char* days = "ANWESENHEITSTAGE * TAGESSATZ";
    // The formula texts use CRLF line breaks, ";" between arguments, a decimal comma as in 0,75,
    // and trailing lines that start with "//". This text is shared by PS1, PS2 up to 30 Jun 2017,
    // PS3 and PS3H.
    const char* absence =
        "WENN(ABWESENHEITSTAGE > 3;\r\n"
        "  (ANWESENHEITSTAGE + 3) * TAGESSATZ\r\n"
        "  + (ABWESENHEITSTAGE - 3) * TAGESSATZ * 0,75;\r\n"
        "  BERECHNUNGSTAGE * TAGESSATZ)\r\n"
        "// Abwesenheit ab dem 4. Tag mit 75 % (Rahmenvertrag § 19)";
    // Shared by LK1, LK2, LK3 and LK3H.
    const char* cap = "MIN(LEISTUNGSBETRAG; PFLEGESATZ_MONAT)";
    return {
        {"PS0", y2016, kOpenEnd, "Tagessatz", days},
        {"PS1", y2014, end2015, "Tagessatz (alt)", "BERECHNUNGSTAGE * TAGESSATZ"},
        {"PS1", y2016, kOpenEnd, "Tagessatz mit Abwesenheit", absence},
        {"PS2", y2016, day(30, 6, 2017), "Tagessatz mit Abwesenheit", absence},
        {"PS2", day(1, 7, 2017), kOpenEnd, "Tagessatz 2. Halbjahr",
         "RUNDEN(ANWESENHEITSTAGE * TAGESSATZ; 2)\r\n// ab 01.07.2017 kaufmännisch gerundet"},
        {"PS3", y2016, kOpenEnd, "Tagessatz mit Abwesenheit", absence},
        {"PS3H", y2016, kOpenEnd, "Tagessatz Härtefall", absence},
        {"LK1", y2016, kOpenEnd, "Höchstbetrag", cap},
        {"LK2", y2016, kOpenEnd, "Höchstbetrag", cap},
        {"LK3", y2016, kOpenEnd, "Höchstbetrag", cap},
        {"LK3H", y2016, kOpenEnd, "Höchstbetrag", cap},
        {"UV", y2016, kOpenEnd, "Berechnungstage", "BERECHNUNGSTAGE * TAGESSATZ"},
        {"ABW1", y2016, kOpenEnd, "Abwesenheit", "ABWESENHEITSTAGE * TAGESSATZ * 0,75"},
        {"KZP2", y2016, kOpenEnd, "Pauschale", "WENN(TAGE <= 28; PAUSCHALE; 0)"},
    };
}

struct Account {
    const char* position;
    const char* kind;  // KZ
    const char* account;
    const char* contra;
    const char* costCentre;
    const char* costUnit;
};

// Builds up to three rows per position, told apart by kind. Kind "1" holds a revenue account with
// contra account 1400, kind "2" cost centre 100 with cost unit 10, and kind "3" account 1410 with
// cost unit 20. The 26 positions yield 40 rows: 25 of kind 1, 13 of kind 2 and 2 of kind 3.
inline std::vector<Account> accounts() {
    std::vector<Account> a;
    for (const auto& p : kPositions) {
        const std::string kbz = p.kbz;
        // rfind(x, 0) == 0 tests for a prefix, and the first test that matches wins. So PSA1 falls
        // under "PS" (8400), KZP2 under "KZP" (8450) and PG_AUSB under the "AUSB" substring
        // (8470), while ZEIT, FUSS and TP reach 8490.
        const char* revenue = kbz.rfind("PS", 0) == 0                 ? "8400"
                              : kbz.rfind("LK", 0) == 0               ? "8410"
                              : kbz == "UV"                           ? "8420"
                              : kbz == "INV"                          ? "8430"
                              : kbz == "EZ"                           ? "8440"
                              : kbz.rfind("KZP", 0) == 0              ? "8450"
                              : kbz.rfind("ABW", 0) == 0              ? "8460"
                              : kbz.find("AUSB") != std::string::npos ? "8470"
                                                                      : "8490";
        // Foot care is booked by cost centre only.
        if (kbz != "FUSS") a.push_back({p.kbz, "1", revenue, "1400", "", ""});
        // Kind 2 rows go to the seven positions with the prefix PS (PSA1 and PSA2 among them), the
        // five LK positions and FUSS. FUSS thereby has this as its only row.
        if (kbz.rfind("PS", 0) == 0 || kbz.rfind("LK", 0) == 0 || kbz == "FUSS")
            a.push_back({p.kbz, "2", "", "", "100", "10"});
        // Only UV and INV get a kind 3 row.
        if (kbz == "UV" || kbz == "INV") a.push_back({p.kbz, "3", "1410", "", "", "20"});
    }
    return a;
}

}  // namespace kelmora::demo::detail
