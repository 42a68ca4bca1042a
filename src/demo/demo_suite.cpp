#include "demo/demo_suite.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/calendar.h"
#include "core/text_case.h"
#include "core/utf8_path.h"
#include "demo/suite_layouts.h"
#include "paradox/bytes.h"
#include "paradox/file_system.h"
#include "paradox/table.h"
#include "paradox/windows_names.h"

namespace kelmora::demo {
namespace {

namespace fsys = std::filesystem;
using paradox::Value;
using Day = std::int32_t;  // day number; 0 stands for a blank date

// ------------------------------------------------------------------ randomness
// splitmix64: tiny, fast and identical on every platform and standard library, so the
// same seed gives the same suite everywhere.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

  private:
    std::uint64_t state_;
};

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    Rng r(a ^ (b * 0xD1B54A32D192ED03ull));
    r.next();
    return r.next();
}

std::uint64_t textHash(const std::string& s) {  // FNV-1a
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
    return h;
}

// ------------------------------------------------------------------ dates

Day day(int d, int m, int y) {
    return kelmora::dayNumber(y, m, d);
}
const Day kKeyDate = day(1, 1, 2017);
const Day kOpenEnd = day(31, 12, 3000);

Value dateValue(Day d) {
    return d == 0 ? Value() : Value(paradox::Date{d});
}
Value timeValue(int hour, int minute) {
    return Value(paradox::Time{(hour * 3600 + minute * 60) * 1000});
}
Value textValue(const std::string& s) {
    return s.empty() ? Value() : Value(s);
}

// ------------------------------------------------------------------ German sample texts

constexpr std::array<const char*, 96> kSurnames = {
    "Müller",     "Schmidt", "Schneider", "Fischer", "Weber",   "Meyer",      "Wagner",
    "Becker",     "Schulz",  "Hoffmann",  "Schäfer", "Koch",    "Bauer",      "Richter",
    "Klein",      "Wolf",    "Schröder",  "Neumann", "Schwarz", "Zimmermann", "Braun",
    "Krüger",     "Hofmann", "Hartmann",  "Lange",   "Schmitt", "Werner",     "Schmitz",
    "Krause",     "Meier",   "Lehmann",   "Schmid",  "Schulze", "Maier",      "Köhler",
    "Herrmann",   "König",   "Walter",    "Mayer",   "Huber",   "Kaiser",     "Fuchs",
    "Peters",     "Lang",    "Scholz",    "Möller",  "Weiß",    "Jung",       "Hahn",
    "Schubert",   "Vogel",   "Friedrich", "Keller",  "Günther", "Frank",      "Berger",
    "Winkler",    "Roth",    "Beck",      "Lorenz",  "Baumann", "Franke",     "Albrecht",
    "Schuster",   "Simon",   "Ludwig",    "Böhm",    "Winter",  "Kraus",      "Martin",
    "Schumacher", "Krämer",  "Vogt",      "Stein",   "Jäger",   "Otto",       "Sommer",
    "Groß",       "Seidel",  "Heinrich",  "Brandt",  "Haas",    "Schreiber",  "Graf",
    "Dietrich",   "Ziegler", "Kühn",      "Pohl",    "Engel",   "Strauß",     "Nußbaum",
    "Rößler",     "Jürgens", "Bäumer",    "Dürr",    "Süß"};

constexpr std::array<const char*, 32> kFemaleNames = {
    "Anneliese", "Käthe",     "Gertrud",  "Hildegard", "Ursula",   "Gisela",    "Helga",
    "Renate",    "Erika",     "Inge",     "Bärbel",    "Waltraud", "Liselotte", "Margarete",
    "Elfriede",  "Irmgard",   "Ilse",     "Hannelore", "Christa",  "Gerda",     "Marianne",
    "Brigitte",  "Jutta",     "Lore",     "Änne",      "Hedwig",   "Grete",     "Erna",
    "Frieda",    "Rosemarie", "Mathilde", "Thea"};

constexpr std::array<const char*, 28> kMaleNames = {
    "Günther", "Jürgen",  "Hans-Jörg", "Jörg",    "Horst",    "Heinz",  "Werner",
    "Klaus",   "Dieter",  "Manfred",   "Gerhard", "Wolfgang", "Helmut", "Karl-Heinz",
    "Rüdiger", "Joachim", "Siegfried", "Walter",  "Kurt",     "Rolf",   "Hermann",
    "Ernst",   "Fritz",   "Otto",      "Willi",   "Bernd",    "Lothar", "Reinhold"};

struct Town {
    const char* plz;
    const char* name;
    const char* area;  // dialling code
};
constexpr std::array<Town, 16> kTowns = {{{"97070", "Würzburg", "0931"},
                                          {"90762", "Fürth", "0911"},
                                          {"37073", "Göttingen", "0551"},
                                          {"21335", "Lüneburg", "04131"},
                                          {"80331", "München", "089"},
                                          {"50667", "Köln", "0221"},
                                          {"40213", "Düsseldorf", "0211"},
                                          {"49074", "Osnabrück", "0541"},
                                          {"72070", "Tübingen", "07071"},
                                          {"73525", "Schwäbisch Gmünd", "07171"},
                                          {"83646", "Bad Tölz", "08041"},
                                          {"35390", "Gießen", "0641"},
                                          {"45468", "Mülheim an der Ruhr", "0208"},
                                          {"66482", "Zweibrücken", "06332"},
                                          {"66111", "Saarbrücken", "0681"},
                                          {"97199", "Ochsenfurt", "09331"}}};

constexpr std::array<const char*, 14> kStreets = {
    "Hauptstraße",  "Bahnhofstraße", "Lindenweg",   "Am Mühlbach",  "Schillerstraße",
    "Goethestraße", "Kirchgasse",    "Rosenstraße", "Gartenstraße", "Birkenallee",
    "Schloßallee",  "Große Straße",  "Marktplatz",  "Fährweg"};

constexpr std::array<const char*, 10> kInsurers = {
    "AOK Bayern",     "Barmer",      "Techniker Krankenkasse",
    "DAK-Gesundheit", "IKK classic", "KKH Kaufmännische",
    "BKK Mobil Oil",  "Knappschaft", "hkk Krankenkasse",
    "SBK Siemens-BKK"};

constexpr std::array<const char*, 8> kDoctors = {
    "Dr. med. Jürgen Köhler",  "Dr. med. Sabine Weiß",    "Praxis Dr. Größer",
    "Dr. med. Käthe Brückner", "Gemeinschaftspraxis Süd", "Dr. med. Zoë Öztürk",
    "Dr. med. Hans Rößler",    "Dr. med. Ulrike Strauß"};

constexpr std::array<const char*, 5> kConfessions = {"rk", "ev", "ohne", "nak", "ev"};
constexpr std::array<const char*, 6> kStaff = {"BK", "JW", "KM", "GS", "AS", "UH"};
constexpr std::array<const char*, 4> kEntryReasons = {
    "Aufnahme aus häuslicher Pflege", "Aufnahme aus dem Krankenhaus", "Wechsel aus Kurzzeitpflege",
    "Aufnahme aus anderer Einrichtung"};
constexpr std::array<const char*, 3> kExitReasons = {"Verstorben", "Umzug in andere Einrichtung",
                                                     "Rückkehr in die eigene Wohnung"};
constexpr std::array<const char*, 4> kAbsenceReasons = {
    "Krankenhausaufenthalt", "Urlaub bei Angehörigen", "Kur", "Krankenhaus (Reha)"};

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
constexpr std::array<Station, 7> kStations = {{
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
constexpr int kLongTermStations = 5;  // ROSE .. EICHE
constexpr int kShortTermStation = 6;  // KZP

enum class Detail { None, Active, Blank, SwitchedOff };

struct ServiceType {
    const char* kbz;
    const char* name;
    bool kalpos;
    bool absence;
    Detail detail;
    const char* colour;
};
// Stored in this order (INTNR 1, 2, ...), which is not the order of the short names.
constexpr std::array<ServiceType, 14> kServiceTypes = {{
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

int serviceTypeNr(const std::string& kbz) {
    for (std::size_t i = 0; i < kServiceTypes.size(); ++i)
        if (kbz == kServiceTypes[i].kbz) return static_cast<int>(i) + 1;
    return 0;
}
const ServiceType& serviceType(const std::string& kbz) {
    return kServiceTypes[static_cast<std::size_t>(serviceTypeNr(kbz) - 1)];
}

struct Position {
    int lstnr;
    const char* kbz;
    const char* name;
    const char* invoiceText;
    const char* kind;   // B_Art
    const char* use;    // Verwendung
    const char* level;  // PStufe
    const char* unit;
    bool daily;
};
constexpr std::array<Position, 26> kPositions = {{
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

int positionNr(const std::string& kbz) {
    for (std::size_t i = 0; i < kPositions.size(); ++i)
        if (kbz == kPositions[i].kbz) return static_cast<int>(i) + 1;
    return 0;
}
const Position& position(const std::string& kbz) {
    return kPositions[static_cast<std::size_t>(positionNr(kbz) - 1)];
}

// Links between service types and billing positions. "-" names a position that was deleted
// long ago; its link stayed behind.
struct Link {
    const char* serviceType;
    const char* position;
};
constexpr std::array<Link, 43> kLinks = {{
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
constexpr int kDeletedPosition = 999;

struct Price {
    const char* position;
    Day from, to;
    double amount;
    const char* remark;
};

std::vector<Price> prices() {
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
    for (std::size_t i = 0; i < ps.size(); ++i) {
        p.push_back({ps[i], y2015, end2015, rates[i][0], "Vergütung 2015"});
        p.push_back({ps[i], y2016, midYear, rates[i][1], "Vergütungsvereinbarung 2016"});
        p.push_back({ps[i], nextHalf, kOpenEnd, rates[i][2], "Vereinbarung ab 01.07.2017"});
    }
    // The care insurance's monthly amounts per care level.
    const std::array<const char*, 5> lk = {"LK0", "LK1", "LK2", "LK3", "LK3H"};
    const std::array<double, 5> amounts = {231, 1064, 1330, 1612, 1995};
    for (std::size_t i = 0; i < lk.size(); ++i) {
        p.push_back({lk[i], y2015, end2015, amounts[i], "Leistungsbetrag § 43 SGB XI"});
        p.push_back({lk[i], y2016, kOpenEnd, amounts[i], "Leistungsbetrag § 43 SGB XI"});
    }
    p.push_back({"UV", y2015, end2015, 21.80, ""});
    p.push_back({"UV", y2016, end2016, 22.40, ""});      // ends the day before the key date
    p.push_back({"UV", kKeyDate, kOpenEnd, 23.15, ""});  // starts on the key date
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
    p.push_back({"PG_AUSB", kKeyDate, kOpenEnd, 2.35, ""});
    p.push_back({"ZEIT", y2016, day(31, 3, 2017), 32.90, ""});
    p.push_back({"ZEIT", day(1, 4, 2017), kOpenEnd, 34.50, "Preiserhöhung des Verlags"});
    p.push_back({"FUSS", y2016, kOpenEnd, 28.00, ""});
    p.push_back({"TP", y2016, kOpenEnd, 48.20, ""});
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

std::vector<Formula> formulas() {
    const Day y2014 = day(1, 1, 2014), end2015 = day(31, 12, 2015), y2016 = day(1, 1, 2016);
    const char* days = "ANWESENHEITSTAGE * TAGESSATZ";
    const char* absence =
        "WENN(ABWESENHEITSTAGE > 3;\r\n"
        "  (ANWESENHEITSTAGE + 3) * TAGESSATZ\r\n"
        "  + (ABWESENHEITSTAGE - 3) * TAGESSATZ * 0,75;\r\n"
        "  BERECHNUNGSTAGE * TAGESSATZ)\r\n"
        "// Abwesenheit ab dem 4. Tag mit 75 % (Rahmenvertrag § 19)";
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

std::vector<Account> accounts() {
    std::vector<Account> a;
    for (const auto& p : kPositions) {
        const std::string kbz = p.kbz;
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
        if (kbz.rfind("PS", 0) == 0 || kbz.rfind("LK", 0) == 0 || kbz == "FUSS")
            a.push_back({p.kbz, "2", "", "", "100", "10"});
        if (kbz == "UV" || kbz == "INV") a.push_back({p.kbz, "3", "1410", "", "", "20"});
    }
    return a;
}

// ------------------------------------------------------------------ residents

struct Stay {
    Day entry = 0, exit = 0, contract = 0;
    std::string workdays = "ANW", weekends = "ANW";
    std::string entryReason, exitReason;
};

struct CareLevel {
    std::string level;  // "" is a record without level
    Day from = 0, to = 0;
    Day written = 0;
    std::string by;
};

struct Assignment {
    std::string kbz;  // as stored in LstKBZ
    int serviceType = 0;
    Day from = 0, to = 0;
    double count = 1;
    std::string remark;
};

struct Absence {
    std::string kbz;
    Day from = 0, to = 0;
    std::string reason;
    bool linked = true;  // INT1 names the resident's assignment of the service type
};

struct PersonalPosition {
    std::string position;
    std::string name;  // BerPosName
    Day from = 0, to = 0;
    double price = 0;  // 0: the general price
};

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
    bool hasSecondPart = true;
    int eak = 0;  // -1 blank, 0 no, 1 yes
    std::string doctor, guardian, remark;
    std::vector<CareLevel> levels;
    std::vector<Assignment> assignments;
    std::vector<Absence> absences;
    std::vector<PersonalPosition> positions;
};

std::string upperInitials(const std::string& surname, std::size_t letters) {
    // The first `letters` characters of a UTF-8 name in capitals (umlauts included).
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < surname.size() && count < letters;) {
        const unsigned char c = static_cast<unsigned char>(surname[i]);
        if (c < 0x80) {
            out += static_cast<char>(std::toupper(c));
            ++i;
        } else {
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

const std::array<const char*, 5> kLevelCodes = {"0", "1", "2", "3", "3H"};

std::string randomLevel(Rng& rng) {
    const int r = rng.below(100);
    return r < 7 ? "0" : r < 37 ? "1" : r < 70 ? "2" : r < 93 ? "3" : "3H";
}

int stayDays(Rng& rng, int lo, int hi) {
    return rng.between(lo, hi);
}

// The assignments that go with a stay: the standard service type and board and lodging.
void assignStay(Resident& r, const Stay& s, bool shortTerm, Day to) {
    const std::string main = shortTerm ? "KZP" : "ANW";
    r.assignments.push_back({main, serviceTypeNr(main), s.entry, to, 1, ""});
    r.assignments.push_back({"UV", serviceTypeNr("UV"), s.entry, to, 1, ""});
    r.assignments.push_back({"INV", serviceTypeNr("INV"), s.entry, to, 1, ""});
}

// A resident with random, plausible data; most are present on the key date.
Resident randomResident(Rng& rng, int intnr, int bnr) {
    Resident r;
    r.intnr = intnr;
    r.bnr = bnr;
    const bool female = rng.chance(72);
    r.salutation = female ? "Frau" : "Herr";
    r.firstName = female ? rng.pick(kFemaleNames) : rng.pick(kMaleNames);
    r.surname = rng.pick(kSurnames);
    if (female && rng.chance(55)) r.birthName = rng.pick(kSurnames);
    r.kbz = upperInitials(r.surname, 4) + std::to_string(bnr);
    // One draw per statement: the order in which function arguments are evaluated is
    // unspecified, and the suite must not depend on the compiler.
    const int bornDay = rng.between(1, 28);
    const int bornMonth = rng.between(1, 12);
    r.born = day(bornDay, bornMonth, rng.between(1918, 1952));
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
    r.insuranceNo = std::string(1, static_cast<char>('A' + rng.below(26)));
    r.insuranceNo += std::to_string(rng.between(100000000, 999999999));
    r.station = rng.between(1, kLongTermStations);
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
    const int kind = rng.below(100);
    const bool shortTerm = kind >= 96;
    const int entryDay = rng.between(1, 28);
    const int entryMonth = rng.between(1, 12);
    s.entry = day(entryDay, entryMonth, rng.between(2006, 2016));
    if (s.entry > day(31, 10, 2016)) s.entry -= 400;
    s.entryReason = rng.pick(kEntryReasons);
    if (kind < 8) {  // left before the key date
        s.exit = std::min(s.entry + stayDays(rng, 30, 3000), day(20, 12, 2016));
        s.exitReason = rng.pick(kExitReasons);
        r.active = rng.chance(30);  // not every leaver has been deactivated yet
    } else if (kind < 10) {         // enters after the key date
        s.entry = kKeyDate + stayDays(rng, 1, 89);
        s.entryReason = "Aufnahme (geplant)";
    } else if (shortTerm) {
        s.entry = kKeyDate - stayDays(rng, 3, 25);
        s.exit = s.entry + 28;
        s.exitReason = "Ende Kurzzeitpflege";
        s.workdays = s.weekends = "KZP";
        s.entryReason = "Kurzzeitpflege";
        r.station = kShortTermStation;
        r.room = "K." + std::to_string(rng.between(1, 12));
    } else {
        r.active = !rng.chance(3);
    }
    r.locked = rng.chance(3);
    s.contract = s.entry - rng.below(10);
    if (!shortTerm && rng.chance(6)) s.weekends = "ANWE";

    // Earlier stays, recorded in the stay table.
    if (!shortTerm && rng.chance(18)) {
        Day at = s.entry - stayDays(rng, 400, 2000);
        const int earlier = rng.between(1, 2);
        for (int k = 0; k < earlier; ++k) {
            Stay old;
            old.entry = at;
            old.exit = at + stayDays(rng, 14, 120);
            if (old.exit >= s.entry) old.exit = s.entry - 1;
            old.contract = old.entry - 2;
            const bool kzp = rng.chance(60);
            old.workdays = old.weekends = kzp ? "KZP" : "ANW";
            old.entryReason = kzp ? "Kurzzeitpflege" : rng.pick(kEntryReasons);
            old.exitReason = kzp ? "Ende Kurzzeitpflege" : "Rückkehr in die eigene Wohnung";
            r.history.push_back(old);
            at = old.exit + stayDays(rng, 30, 200);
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
        r.levels.push_back({"", s.entry, kOpenEnd, s.entry + 2, by});
    } else if (roll < 7 && s.entry < kKeyDate) {
        // already converted by hand
        const std::string old = randomLevel(rng);
        r.levels.push_back({old, s.entry, kKeyDate - 1, s.entry + 3, by});
        r.levels.push_back(
            {"G" + std::to_string(rng.between(1, 5)), kKeyDate, kOpenEnd, kKeyDate + 1, "KMV"});
    } else {
        std::string level = randomLevel(rng);
        Day from = s.entry;
        if (rng.chance(45) && s.entry + 100 < day(30, 11, 2016)) {
            const Day change =
                rng.between(s.entry + 90, std::min(s.entry + 1500, day(30, 11, 2016)));
            const std::string before =
                level == "0" ? "0" : kLevelCodes[static_cast<std::size_t>(rng.below(2))];
            r.levels.push_back({before, from, change - 1, from + 5, by});
            from = change;
        }
        r.levels.push_back({level, from, kOpenEnd, from + rng.below(20), by});
    }

    r.hasSecondPart = rng.chance(92);
    const int e = rng.below(100);
    r.eak = e < 45 ? 1 : e < 50 ? -1 : 0;

    // Billing: the assignments of every stay, some extras, absences, own positions.
    for (const Stay& old : r.history) assignStay(r, old, old.workdays == "KZP", old.exit);
    // Leavers' assignments are not always closed.
    const bool closed = shortTerm || (s.exit != 0 && rng.chance(50));
    assignStay(r, s, shortTerm, closed ? s.exit : kOpenEnd);
    if (!shortTerm && rng.chance(25))
        r.assignments.push_back(
            {"EZ", serviceTypeNr("EZ"), s.entry + rng.below(200), kOpenEnd, 1, "Einzelzimmer"});
    if (rng.chance(8))
        r.assignments.push_back({"pg_Z", serviceTypeNr("pg_Z"), day(1, rng.between(1, 12), 2016),
                                 kOpenEnd, 1, "Tageszeitung"});
    if (!shortTerm && s.exit == 0 && s.entry < kKeyDate - 30 && rng.chance(10)) {
        Absence a;
        a.kbz = "ANW";
        a.reason = rng.pick(kAbsenceReasons);
        if (rng.chance(30)) {
            a.from = kKeyDate - stayDays(rng, 1, 12);
            a.to = kKeyDate + stayDays(rng, 0, 14);
        } else {
            a.from = std::max(s.entry + 10, day(1, 1, 2016) + rng.below(300));
            a.to = a.from + stayDays(rng, 3, 21);
        }
        r.absences.push_back(a);
    }
    if (rng.chance(12)) {
        PersonalPosition p;
        const int which = rng.below(3);
        if (which == 0) {
            p.position = "EZ";
            p.price = 3.00;
        } else if (which == 1) {
            p.position = "FUSS";
        } else {
            const std::string level = r.levels.empty() ? "" : r.levels.back().level;
            p.position = level == "1" || level == "2" || level == "3" || level == "3H"
                             ? "LK" + level
                             : "LK1";
        }
        p.name = position(p.position).name;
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
constexpr int kScenarioCount = 45;

// Shown in the residents' remark field, so that a user of the demo suite finds each case.
constexpr std::array<const char*, kScenarioCount> kScenarioNotes = {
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

void setLevels(Resident& r, std::vector<CareLevel> levels) {
    for (auto& l : levels) {
        if (l.written == 0) l.written = l.from + 3;
        if (l.by.empty()) l.by = "GS";
    }
    r.levels = std::move(levels);
}

void resetStay(Resident& r, Day entry, Day exit = 0) {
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
    r.station = r.station == kShortTermStation ? 1 : r.station;
    if (r.room.rfind("K.", 0) == 0) r.room = "1.01";
    assignStay(r, r.current, false, exit == 0 ? kOpenEnd : exit);
}

void applyScenario(Resident& r, int scenario) {
    const Day open = kOpenEnd;
    r.active = true;
    r.locked = false;
    r.hasSecondPart = true;
    r.eak = 0;
    resetStay(r, day(2 + scenario % 20, 1 + scenario % 12, 2010 + scenario % 5));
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
            r.levels.clear();
            break;  // no care level at all
        case 10:
            setLevels(r, {{"", day(1, 6, 2015), open, 0, ""}});
            break;
        case 11:  // converted already
            setLevels(r, {{"1", day(1, 3, 2014), kKeyDate - 1, 0, ""},
                          {"G2", kKeyDate, open, kKeyDate + 1, "KMV"}});
            break;
        case 12:  // two records valid on the key date
            setLevels(r,
                      {{"1", day(1, 2, 2014), open, 0, ""}, {"2", day(1, 6, 2016), open, 0, ""}});
            break;
        case 13:  // ends on the key date
            setLevels(r,
                      {{"2", day(1, 5, 2015), kKeyDate, 0, ""}, {"3", kKeyDate + 1, open, 0, ""}});
            break;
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
            r.absences.push_back(
                {"ANW", kKeyDate - 5, kKeyDate + 5, "Krankenhausaufenthalt", true});
            r.positions.push_back(
                {"LK1", "Leistungsbetrag Pflegekasse Pst. 1", day(1, 7, 2016), open, 0});
            break;
        case 20:
            resetStay(r, day(1, 4, 2013), day(30, 11, 2016));
            r.current.exitReason = "Verstorben";
            r.assignments.clear();
            assignStay(r, r.current, false, open);  // assignments never closed
            level("2", false);
            break;
        case 21:
            resetStay(r, day(1, 9, 2012), day(15, 6, 2016));
            r.current.exitReason = "Umzug in andere Einrichtung";
            level("3", true);
            r.active = false;
            break;
        case 22:
            resetStay(r, day(15, 1, 2017));
            r.current.entryReason = "Aufnahme (geplant)";
            setLevels(r, {{"1", day(15, 1, 2017), open, 0, ""}});
            break;
        case 23:
            resetStay(r, day(1, 2, 2014), kKeyDate);
            r.current.exitReason = "Verstorben";
            level("2", false);
            break;
        case 24:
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
            r.history.push_back(old);
            assignStay(r, old, false, old.exit);
            level("3", false);
            break;
        }
        case 27:  // a stay without entry and exit date
            r.current.entry = 0;
            r.current.contract = 0;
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
            r.assignments[0].to = 0;
            break;
        case 39:
            level("2", true);
            r.assignments[0].kbz = "anw";
            break;
        case 40:  // an absence whose assignment has already ended
            level("2", false);
            r.assignments[0].to = day(30, 11, 2016);
            r.absences.push_back({"ANW", day(15, 12, 2016), day(15, 1, 2017), "Kur", true});
            break;
        case 41:
            level("3", true);
            r.absences.push_back(
                {"ANW", day(1, 8, 2016), day(14, 8, 2016), "Urlaub bei Angehörigen", true});
            r.absences.push_back(
                {"ANW", day(20, 12, 2016), day(8, 1, 2017), "Krankenhausaufenthalt", true});
            r.absences.push_back({"ANW", day(15, 2, 2017), day(28, 2, 2017), "Kur", true});
            r.absences.push_back({"ANW", day(1, 12, 2016), 0, "Ende nicht erfasst", false});
            break;
        case 42:  // own billing positions in every validity case
            level("2", false);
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
        default:
            break;
    }
    r.remark = std::string("Demo: ") + kScenarioNotes[static_cast<std::size_t>(scenario)];
}

// ------------------------------------------------------------------ writing tables

// One suite table open for appending; values are set by field name.
class TableWriter {
  public:
    static Result<std::unique_ptr<TableWriter>> open(const std::string& dir,
                                                     const std::string& fileName,
                                                     const std::string& password) {
        const TableLayout* layout = findSuiteLayout(fileName);
        if (!layout) return Status::error("unbekannte Tabelle " + fileName);
        KELMORA_ASSIGN_OR_RETURN(
            auto table,
            paradox::Table::open(paradox::realFileSystem(), joinPath(dir, layout->fileName),
                                 paradox::OpenOptions{password, ""}));
        std::unique_ptr<TableWriter> w(new TableWriter());
        w->layout_ = layout;
        w->table_ = std::move(table);
        w->row_.resize(layout->fields.size());
        return w;
    }

    TableWriter& set(const char* field, Value v) {
        const int i = layout_->fieldIndex(field);
        if (i < 0) {
            if (missing_.empty()) missing_ = field;
        } else {
            row_[static_cast<std::size_t>(i)] = std::move(v);
        }
        return *this;
    }

    // Appends the values set since the last append; unset fields stay blank.
    Status append() {
        if (!missing_.empty())
            return Status::error(layout_->fileName + ": das Feld " + missing_ + " fehlt");
        auto added = table_->append(row_);
        for (auto& v : row_) v = Value();
        if (!added.isOk()) return added.status();
        ++count_;
        return Status::ok();
    }

    int count() const { return count_; }

  private:
    TableWriter() = default;
    const TableLayout* layout_ = nullptr;
    std::unique_ptr<paradox::Table> table_;
    std::vector<Value> row_;
    std::string missing_;
    int count_ = 0;
};

using Writer = std::unique_ptr<TableWriter>;

Result<Writer> openWriter(const std::string& dir, const char* file, const std::string& password) {
    return TableWriter::open(dir, file, password);
}

Status writeStations(const std::string& dir, const std::string& password) {
    KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(dir, "GP_STATIONEN.DB", password));
    for (std::size_t i = 0; i < kStations.size(); ++i) {
        const Station& s = kStations[i];
        w->set("INR", static_cast<int>(i) + 1)
            .set("KBZ", s.kbz)
            .set("Name", s.name)
            .set("Etage", textValue(s.floor))
            .set("Leitung", textValue(s.head))
            .set("Telefon", textValue(s.phone))
            .set("Betten", s.beds)
            .set("Aktiv", s.active)
            .set("Datum", dateValue(day(1, 3, 2005)))
            .set("Kuerzel", "ADMIN");
        KELMORA_RETURN_IF_ERROR(w->append());
    }
    return Status::ok();
}

Status writeBillingScheme(const std::string& dir, const std::string& password) {
    const Day setUp = day(14, 11, 2005);
    {
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(dir, "GP_ANWFormen.DB", password));
        for (std::size_t i = 0; i < kServiceTypes.size(); ++i) {
            const ServiceType& s = kServiceTypes[i];
            w->set("INTNR", static_cast<int>(i) + 1)
                .set("KBZ", s.kbz)
                .set("Name", s.name)
                .set("KALPOS", s.kalpos)
                .set("Abwesenheit", s.absence)
                .set("Farbe", textValue(s.colour))
                .set("Sortierung", static_cast<int>(i + 1) * 10)
                .set("Datum", dateValue(setUp + static_cast<Day>(i) * 90))
                .set("Kuerzel", "ADMIN");
            KELMORA_RETURN_IF_ERROR(w->append());
        }
    }
    {
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(dir, "ABR_LaDetail.DB", password));
        int intnr = 0;
        for (std::size_t i = 0; i < kServiceTypes.size(); ++i) {
            const ServiceType& s = kServiceTypes[i];
            if (s.detail == Detail::None) continue;
            w->set("INTNR", ++intnr)
                .set("LANR", static_cast<int>(i) + 1)
                .set("KZ1", true)
                .set("KZ2", s.kalpos)
                .set("KZ3", false)
                .set("KZ5", s.absence)
                .set("KZ8", !s.absence)
                .set("Faktor", s.absence ? 0.75 : 1.0)
                .set("Abrechnungsart", s.kalpos ? "kalendertäglich" : "monatlich")
                .set("Datum", dateValue(setUp + static_cast<Day>(i) * 90))
                .set("Kuerzel", "ADMIN");
            if (s.detail == Detail::Active) w->set("KZ11", false);
            if (s.detail == Detail::SwitchedOff)
                w->set("KZ11", true).set("Bemerkung", "nicht mehr verwenden");
            KELMORA_RETURN_IF_ERROR(w->append());
        }
    }
    {
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(dir, "ABR_BERPOS.DB", password));
        for (std::size_t i = 0; i < kPositions.size(); ++i) {
            const Position& p = kPositions[i];
            w->set("INTNR", static_cast<int>(i) + 1)
                .set("LSTNR", p.lstnr)
                .set("KBZ", p.kbz)
                .set("LstName", p.name)
                .set("ReText", p.invoiceText)
                .set("B_Art", p.kind)
                .set("Verwendung", p.use)
                .set("PStufe", textValue(p.level))
                .set("Einheit", p.unit)
                .set("MwSt", 0.0)
                .set("Tageweise", p.daily)
                .set("Datum", dateValue(setUp + static_cast<Day>(i) * 30))
                .set("Kuerzel", "ADMIN");
            KELMORA_RETURN_IF_ERROR(w->append());
        }
    }
    {
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(dir, "ABR_LSTART_BERPOS.DB", password));
        std::map<std::string, int> order;
        int intnr = 0;
        for (const Link& l : kLinks) {
            const std::string pos = l.position;
            w->set("INTNR", ++intnr)
                .set("LA_NR", serviceTypeNr(l.serviceType))
                .set("BERPOS_NR", pos == "-" ? kDeletedPosition : positionNr(pos))
                .set("Reihenfolge", ++order[l.serviceType])
                .set("Datum", dateValue(setUp + 7))
                .set("Kuerzel", "ADMIN");
            KELMORA_RETURN_IF_ERROR(w->append());
        }
    }
    {
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(dir, "ABR_BERPREISE.DB", password));
        int intnr = 0;
        for (const Price& p : prices()) {
            w->set("INTNR", ++intnr)
                .set("LEISTNR", positionNr(p.position))
                .set("VON", dateValue(p.from))
                .set("BIS", dateValue(p.to))
                .set("PREIS", p.amount)
                .set("Einheit", position(p.position).unit)
                .set("Bemerkung", textValue(p.remark))
                .set("DATUM", dateValue(p.from - 20))
                .set("KUERZEL", "UH");
            KELMORA_RETURN_IF_ERROR(w->append());
        }
    }
    {
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(dir, "ABR_BERFORMEL.DB", password));
        int intnr = 0;
        for (const Formula& f : formulas()) {
            w->set("INTNR", ++intnr)
                .set("LEISTNR", positionNr(f.position))
                .set("VON", dateValue(f.from))
                .set("BIS", dateValue(f.to))
                .set("Bezeichnung", f.name)
                .set("Formel", f.text)
                .set("DATUM", dateValue(f.from - 14))
                .set("KUERZEL", "UH");
            KELMORA_RETURN_IF_ERROR(w->append());
        }
    }
    {
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(dir, "ABR_KONTIERUNG.DB", password));
        int intnr = 0;
        for (const Account& a : accounts()) {
            w->set("INTNR", ++intnr)
                .set("KZ", a.kind)
                .set("BerPosNr", positionNr(a.position))
                .set("BerPosKBZ", a.position)
                .set("Konto", textValue(a.account))
                .set("GegenKonto", textValue(a.contra))
                .set("Kostenstelle", textValue(a.costCentre))
                .set("Kostentraeger", textValue(a.costUnit))
                .set("DATUM", dateValue(setUp + 30))
                .set("KUERZEL", "UH");
            KELMORA_RETURN_IF_ERROR(w->append());
        }
    }
    return Status::ok();
}

// The tables written resident by resident, all open at once.
struct ResidentTables {
    Writer master, second, levels, stays, assignments, absences, positions;
    int stayNr = 0, levelNr = 0, assignmentNr = 0, absenceNr = 0, personalNr = 0, secondNr = 0;
};

Status writeStayRecord(ResidentTables& t, const Resident& r, const Stay& s, Rng& rng) {
    t.stays->set("INTNR", ++t.stayNr)
        .set("BNR", r.intnr)
        .set("EDAT", dateValue(s.entry))
        .set("ADAT", dateValue(s.exit))
        .set("ANW_Werk", textValue(s.workdays))
        .set("ANW_SaSo", textValue(s.weekends))
        .set("EinGrund", textValue(s.entryReason))
        .set("AusGrund", textValue(s.exitReason))
        .set("VertragsDat", dateValue(s.contract))
        .set("Datum", dateValue(s.entry == 0 ? 0 : s.entry + rng.below(3)));
    const int hour = rng.between(7, 17);
    t.stays->set("Uhrzeit", timeValue(hour, rng.below(60))).set("Kuerzel", rng.pick(kStaff));
    return t.stays->append();
}

Status writeResident(ResidentTables& t, const Resident& r, Rng& rng) {
    const Stay& s = r.current;
    t.master->set("INTNR", r.intnr)
        .set("BNR", r.bnr)
        .set("KBZ", r.kbz)
        .set("Anrede", r.salutation)
        .set("Name", r.surname)
        .set("Vorname", r.firstName)
        .set("GebName", textValue(r.birthName))
        .set("GebDat", dateValue(r.born))
        .set("GebOrt", textValue(r.birthPlace))
        .set("Strasse", textValue(r.street))
        .set("PLZ", textValue(r.plz))
        .set("Ort", textValue(r.town))
        .set("Telefon", textValue(r.phone))
        .set("Konfession", textValue(r.confession))
        .set("Krankenkasse", textValue(r.insurer))
        .set("VersNr", textValue(r.insuranceNo))
        .set("STATION", r.station == 0 ? Value() : Value(r.station))
        .set("Zimmer", textValue(r.room))
        .set("AKTIV", r.active)
        .set("GESPERRT", r.locked)
        .set("EDAT", dateValue(s.entry))
        .set("ADAT", dateValue(s.exit))
        .set("ANW_Werk", textValue(s.workdays))
        .set("ANW_SaSo", textValue(s.weekends))
        .set("AusGrund", textValue(s.exitReason))
        .set("HeimVertag", dateValue(s.contract))
        .set("Bemerkung", textValue(r.remark))
        .set("Datum", dateValue(s.entry == 0 ? day(2, 1, 2008) : s.entry))
        .set("Kuerzel", rng.pick(kStaff));
    KELMORA_RETURN_IF_ERROR(t.master->append());

    if (r.hasSecondPart) {
        t.second->set("INTNR", ++t.secondNr)
            .set("BNR", r.intnr)
            .set("Check1", rng.chance(20))
            .set("Check2", r.eak < 0 ? Value() : Value(r.eak == 1))
            .set("Check3", rng.chance(10))
            .set("Hausarzt", textValue(r.doctor))
            .set("Betreuer", textValue(r.guardian))
            .set("Diaet", rng.chance(15) ? Value("Diabetikerkost") : Value())
            .set("Datum", dateValue(s.entry == 0 ? day(2, 1, 2008) : s.entry))
            .set("Kuerzel", rng.pick(kStaff));
        KELMORA_RETURN_IF_ERROR(t.second->append());
    }

    for (const CareLevel& l : r.levels) {
        t.levels->set("INTNR", ++t.levelNr)
            .set("BNR", r.intnr)
            .set("PSTUFE", textValue(l.level))
            .set("VON", dateValue(l.from))
            .set("BIS", dateValue(l.to))
            .set("Begutachtung", dateValue(l.from - 14))
            .set("Bemerkung", l.level == "3H" ? Value("Härtefallregelung anerkannt") : Value())
            .set("Datum", dateValue(l.written))
            .set("Kuerzel", l.by);
        KELMORA_RETURN_IF_ERROR(t.levels->append());
    }

    for (const Stay& old : r.history) KELMORA_RETURN_IF_ERROR(writeStayRecord(t, r, old, rng));
    if (r.currentInHistory) KELMORA_RETURN_IF_ERROR(writeStayRecord(t, r, s, rng));

    // Assignments first: absences name the assignment of their service type.
    std::map<std::string, int> assignmentOf;  // service type -> INTNR of its latest assignment
    for (const Assignment& a : r.assignments) {
        const ServiceType& st = kServiceTypes[static_cast<std::size_t>(a.serviceType - 1)];
        t.assignments->set("INTNR", ++t.assignmentNr)
            .set("BNR", r.intnr)
            .set("LstArtNr", a.serviceType)
            .set("LstKBZ", a.kbz)
            .set("LstName", st.name)
            .set("VON", dateValue(a.from))
            .set("BIS", dateValue(a.to))
            .set("Anzahl", a.count)
            .set("Bemerkung", textValue(a.remark))
            .set("Datum", dateValue(a.from == 0 ? day(2, 1, 2008) : a.from))
            .set("Kuerzel", rng.pick(kStaff));
        KELMORA_RETURN_IF_ERROR(t.assignments->append());
        assignmentOf[st.kbz] = t.assignmentNr;
    }
    for (const Absence& a : r.absences) {
        const ServiceType& st = serviceType(a.kbz);
        t.absences->set("INTNR", ++t.absenceNr)
            .set("BNR", r.intnr)
            .set("LstArtNr", serviceTypeNr(a.kbz))
            .set("LstKBZ", a.kbz)
            .set("LstName", st.name)
            .set("VON", dateValue(a.from))
            .set("BIS", dateValue(a.to))
            .set("INT1",
                 a.linked && assignmentOf.count(a.kbz) ? Value(assignmentOf[a.kbz]) : Value())
            .set("AbsGrund", textValue(a.reason))
            .set("Prozent", 75.0)
            .set("Datum", dateValue(a.from))
            .set("Kuerzel", rng.pick(kStaff));
        KELMORA_RETURN_IF_ERROR(t.absences->append());
    }
    for (const PersonalPosition& p : r.positions) {
        const Position& pos = position(p.position);
        t.positions->set("INTNR", ++t.personalNr)
            .set("IntBTRNr", r.intnr)
            .set("IntBerPosNr", positionNr(p.position))
            .set("BerPosNr", pos.lstnr)
            .set("BerPosName", p.name)
            .set("Menge", 1.0)
            .set("Preis", p.price == 0 ? Value() : Value(p.price))
            .set("VON", dateValue(p.from))
            .set("BIS", dateValue(p.to))
            .set("Kuerzel", rng.pick(kStaff))
            .set("Datum", dateValue(p.from - 3));
        KELMORA_RETURN_IF_ERROR(t.positions->append());
    }
    return Status::ok();
}

// Resident numbers leave gaps where residents were deleted, as in every living installation.
std::vector<int> residentNumbers(std::uint64_t seed, int count) {
    Rng rng(mix(seed, 0x1D5));
    std::vector<int> numbers;
    numbers.reserve(static_cast<std::size_t>(count));
    int next = 1;
    for (int i = 0; i < count; ++i) {
        numbers.push_back(next);
        next += 1 + (rng.chance(4) ? rng.between(1, 3) : 0);
    }
    return numbers;
}

Status writeResidents(const std::string& dir, const DemoOptions& o, std::uint64_t seed) {
    ResidentTables t;
    const std::string& pw = o.password;
    KELMORA_ASSIGN_OR_RETURN(t.master, openWriter(dir, "GP_BTRStamm.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.second, openWriter(dir, "GP_BTRSTAMM2.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.levels, openWriter(dir, "GP_PSTUFEN.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.stays, openWriter(dir, "GP_EAZeiten.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.assignments, openWriter(dir, "ABR_BTR_LA.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.absences, openWriter(dir, "ABR_BTR_ABS.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.positions, openWriter(dir, "ABR_BTR_BERPOS.DB", pw));
    const std::vector<int> numbers = residentNumbers(seed, o.residents);
    for (int i = 0; i < o.residents; ++i) {
        Rng rng(mix(seed, static_cast<std::uint64_t>(i) + 1));
        Resident r = randomResident(rng, numbers[static_cast<std::size_t>(i)], 1001 + i);
        if (i < kScenarioCount) applyScenario(r, i);
        KELMORA_RETURN_IF_ERROR(writeResident(t, r, rng));
    }
    return Status::ok();
}

constexpr std::array<const char*, 8> kPayerKinds = {"Pflegekasse", "Pflegekasse", "Pflegekasse",
                                                    "Sozialamt",   "Pflegekasse", "Beihilfe",
                                                    "Pflegekasse", "Bezirk"};

// Payer-specific positions: the care insurances pay the monthly amount per care level.
Status writePayerPositions(const std::string& dir, const DemoOptions& o, std::uint64_t seed) {
    KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(dir, "ABR_KSTPF_BERPOS.DB", o.password));
    Rng rng(mix(seed, 0xCA55E));
    const int payers = std::max(8, o.residents / 25);
    int intnr = 0;
    auto add = [&](int payer, const char* pos, const std::string& name, double share, Day from,
                   Day to) {
        const Position& p = position(pos);
        w->set("INTNR", ++intnr)
            .set("IntKstPfNr", payer)
            .set("IntBerPosNr", positionNr(pos))
            .set("BerPosNr", p.lstnr)
            .set("BerPosName", name)
            .set("Anteil", share)
            .set("VON", dateValue(from))
            .set("BIS", dateValue(to))
            .set("Kuerzel", rng.pick(kStaff))
            .set("Datum", dateValue(from == 0 ? day(1, 1, 2016) : from - 5));
        return w->append();
    };
    const Day y2015 = day(1, 1, 2015), y2016 = day(1, 1, 2016);
    for (int p = 1; p <= payers; ++p) {
        const std::string kind = kPayerKinds[static_cast<std::size_t>(p % 8)];
        if (kind == "Pflegekasse") {
            KELMORA_RETURN_IF_ERROR(add(p, "LK1", "Pst. 1", 100, y2016, kOpenEnd));
            KELMORA_RETURN_IF_ERROR(
                add(p, "LK2", "Leistungsbetrag Pflegestufe 2", 100, y2016, kOpenEnd));
            KELMORA_RETURN_IF_ERROR(
                add(p, "LK3", "Leistungsbetrag Pflegestufe 3", 100, y2016, kOpenEnd));
            KELMORA_RETURN_IF_ERROR(
                add(p, "LK3H", "Leistungsbetrag Pflegestufe 3H", 100, y2016, kOpenEnd));
            if (p % 3 == 0)
                KELMORA_RETURN_IF_ERROR(
                    add(p, "LK1", "Pst. 1 (2015)", 100, y2015, day(31, 12, 2015)));
            if (p % 7 == 4) KELMORA_RETURN_IF_ERROR(add(p, "LK0", "St. 0", 100, y2016, 0));
            if (p % 5 == 2)
                KELMORA_RETURN_IF_ERROR(
                    add(p, "LK0", "Leistungsbetrag St. 0", 100, kKeyDate, kOpenEnd));
        } else {
            KELMORA_RETURN_IF_ERROR(
                add(p, "UV", "Unterkunft und Verpflegung", 50, y2016, kOpenEnd));
            KELMORA_RETURN_IF_ERROR(add(p, "INV", "Investitionskosten", 100, y2016, kOpenEnd));
            if (p % 4 == 1)
                KELMORA_RETURN_IF_ERROR(
                    add(p, "PS2", "Pflegesatz Pflegestufe 2", 100, day(1, 4, 2017), kOpenEnd));
        }
    }
    return Status::ok();
}

// The header of a table or index data file notes when it was last written. The suite carries a
// fixed date there instead of the clock's, so that the same seed gives the same bytes.
Status stampHeaders(const std::string& clientDir) {
    paradox::FileSystem& fs = paradox::realFileSystem();
    const std::uint32_t stamp = static_cast<std::uint32_t>(
        (static_cast<std::int64_t>(day(30, 12, 2016) - day(1, 1, 1970)) * 86400) + 17 * 3600);
    KELMORA_ASSIGN_OR_RETURN(auto names, fs.list(clientDir));
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const auto dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        std::string ext = name.substr(dot + 1);
        for (auto& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext != "DB" && !(ext.size() == 3 && ext[0] == 'X')) continue;
        KELMORA_ASSIGN_OR_RETURN(auto file,
                                 fs.open(joinPath(clientDir, name), paradox::OpenMode::ReadWrite));
        std::array<std::uint8_t, 4> bytes{};
        paradox::putLe32(bytes.data(), stamp);
        KELMORA_RETURN_IF_ERROR(file->writeAt(paradox::hdr::kUpdateTime, bytes));
    }
    return Status::ok();
}

Status writeClient(const std::string& clientDir, const DemoOptions& o, std::uint64_t seed) {
    paradox::FileSystem& fs = paradox::realFileSystem();
    for (const auto& layout : suiteLayouts())
        KELMORA_RETURN_IF_ERROR(createSuiteTable(fs, clientDir, layout, o.password));
    KELMORA_RETURN_IF_ERROR(writeStations(clientDir, o.password));
    KELMORA_RETURN_IF_ERROR(writeBillingScheme(clientDir, o.password));
    KELMORA_RETURN_IF_ERROR(writeResidents(clientDir, o, seed));
    KELMORA_RETURN_IF_ERROR(writePayerPositions(clientDir, o, seed));
    return stampHeaders(clientDir);
}

Status checkOptions(const std::string& dir, const DemoOptions& o) {
    if (dir.empty()) return Status::invalidArgument("Kein Zielverzeichnis angegeben.");
    // Before anything is written: Windows would cut the name short or open a device.
    if (std::string why = paradox::windowsPathProblem(dir); !why.empty())
        return Status::invalidArgument("Das Zielverzeichnis " + dir + " ist nicht möglich: " +
                                       why + ".");
    if (o.residents < 1)
        return Status::invalidArgument("Die Anzahl der Betreuten muss mindestens 1 sein.");
    if (o.residents > kMaxDemoResidents)
        return Status::invalidArgument("Die Anzahl der Betreuten darf höchstens " +
                                       std::to_string(kMaxDemoResidents) + " sein.");
    if (o.clients.empty()) return Status::invalidArgument("Keine Mandanten angegeben.");
    std::set<std::string> seen;
    for (const auto& c : o.clients) {
        const bool bad = c.empty() || c.size() > 4 || c == "." || c == ".." ||
                         c.find_first_of("/\\:*?\"<>|") != std::string::npos ||
                         !paradox::windowsNameProblem(c).empty();
        if (bad)
            return Status::invalidArgument("Ungültige Mandantennummer \"" + c +
                                           "\" (ein bis vier Zeichen, keine Pfadzeichen).");
        if (!seen.insert(lowerCase(c)).second)
            return Status::invalidArgument("Mandant " + c + " ist mehrfach angegeben.");
    }
    std::error_code ec;
    if (fsys::exists(utf8Path(dir), ec) && !fsys::is_directory(utf8Path(dir), ec))
        return Status::invalidArgument(dir + " ist kein Verzeichnis.");
    if (fsys::is_directory(utf8Path(dir), ec)) {
        // Client directories are found without regard to letter case.
        std::map<std::string, std::string> present;
        auto names = paradox::realFileSystem().list(dir);  // long and share paths too
        for (const auto& name : names.isOk() ? names.value() : std::vector<std::string>())
            present[lowerCase(name)] = name;
        for (const auto& c : o.clients) {
            auto it = present.find(lowerCase(c));
            if (it != present.end())
                return Status::invalidArgument("Das Verzeichnis " + dir +
                                               " enthält bereits den Mandanten " + it->second +
                                               "; er wird nicht überschrieben.");
        }
    }
    return Status::ok();
}

Status writeMarker(const std::string& path, const std::string& text) {
    std::ofstream out(utf8Path(path), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return Status::error(path + ": kann nicht geschrieben werden");
    return Status::ok();
}

}  // namespace

Status writeDemoSuite(const std::string& dir, const DemoOptions& o) {
    KELMORA_RETURN_IF_ERROR(checkOptions(dir, o));
    std::error_code ec;
    fsys::create_directories(utf8Path(dir), ec);
    if (ec)
        return Status::error(dir + ": Verzeichnis kann nicht angelegt werden: " +
                             paradox::germanSystemError(ec.value()));
    const char* marker = "Kelmora Demo-Suite: Platzhalter, kein ausführbares Programm.\r\n";
    for (const char* name : {"CURO.EXE", "VELBO.EXE", "KelmoraTool.DLL"})
        KELMORA_RETURN_IF_ERROR(writeMarker(joinPath(dir, name), marker));
    for (const auto& client : o.clients) {
        const std::string clientDir = joinPath(dir, client);
        fsys::create_directory(utf8Path(clientDir), ec);
        if (ec)
            return Status::error(clientDir + ": Verzeichnis kann nicht angelegt werden: " +
                                 paradox::germanSystemError(ec.value()));
        const Status written = writeClient(clientDir, o, mix(o.seed, textHash(client)));
        if (!written.isOk()) {
            // A half-written client would be refused by the next attempt; it was made here.
            fsys::remove_all(utf8Path(clientDir), ec);
            return written.withContext("Mandant " + client);
        }
    }
    return Status::ok();
}

}  // namespace kelmora::demo
