/*
 * Fixed German sample texts from which randomResident draws names, addresses, insurers, doctors,
 * recorders' initials and the reasons of stays and absences. Each list is a std::array sized by
 * hand, so its size must equal the number of strings: extra slots would be null pointers that a
 * draw could return.
 */
#pragma once
// The German texts the demo suite's residents, towns, insurers and doctors are made of.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelmora::demo::detail {

// ------------------------------------------------------------------ German sample texts

inline constexpr std::array<const char*, 96> kSurnames = {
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

// Used for women's first names and for the first names of guardians.
inline constexpr std::array<const char*, 32> kFemaleNames = {
    "Anneliese", "Käthe",     "Gertrud",  "Hildegard", "Ursula",   "Gisela",    "Helga",
    "Renate",    "Erika",     "Inge",     "Bärbel",    "Waltraud", "Liselotte", "Margarete",
    "Elfriede",  "Irmgard",   "Ilse",     "Hannelore", "Christa",  "Gerda",     "Marianne",
    "Brigitte",  "Jutta",     "Lore",     "Änne",      "Hedwig",   "Grete",     "Erna",
    "Frieda",    "Rosemarie", "Mathilde", "Thea"};

inline constexpr std::array<const char*, 28> kMaleNames = {
    "Günther", "Jürgen",  "Hans-Jörg", "Jörg",    "Horst",    "Heinz",  "Werner",
    "Klaus",   "Dieter",  "Manfred",   "Gerhard", "Wolfgang", "Helmut", "Karl-Heinz",
    "Rüdiger", "Joachim", "Siegfried", "Walter",  "Kurt",     "Rolf",   "Hermann",
    "Ernst",   "Fritz",   "Otto",      "Willi",   "Bernd",    "Lothar", "Reinhold"};

// One record per town so that postcode, name and dialling code drawn together agree.
struct Town {
    const char* plz;
    const char* name;
    const char* area;  // dialling code
};
// The chosen town gives a resident's postcode, town and phone prefix; the birthplace is drawn from
// the same list separately.
inline constexpr std::array<Town, 16> kTowns = {{{"97070", "Würzburg", "0931"},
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

// A house number from 1 to 120 is appended to the chosen street.
inline constexpr std::array<const char*, 14> kStreets = {
    "Hauptstraße",  "Bahnhofstraße", "Lindenweg",   "Am Mühlbach",  "Schillerstraße",
    "Goethestraße", "Kirchgasse",    "Rosenstraße", "Gartenstraße", "Birkenallee",
    "Schloßallee",  "Große Straße",  "Marktplatz",  "Fährweg"};

inline constexpr std::array<const char*, 10> kInsurers = {
    "AOK Bayern",     "Barmer",      "Techniker Krankenkasse",
    "DAK-Gesundheit", "IKK classic", "KKH Kaufmännische",
    "BKK Mobil Oil",  "Knappschaft", "hkk Krankenkasse",
    "SBK Siemens-BKK"};

inline constexpr std::array<const char*, 8> kDoctors = {
    "Dr. med. Jürgen Köhler",  "Dr. med. Sabine Weiß",    "Praxis Dr. Größer",
    "Dr. med. Käthe Brückner", "Gemeinschaftspraxis Süd", "Dr. med. Zoë Öztürk",
    "Dr. med. Hans Rößler",    "Dr. med. Ulrike Strauß"};

// "ev" stands twice, so it holds two of the five slots.
inline constexpr std::array<const char*, 5> kConfessions = {"rk", "ev", "ohne", "nak", "ev"};
// Initials stored as recorder of care levels; "GS" is also the default of setLevels.
inline constexpr std::array<const char*, 6> kStaff = {"BK", "JW", "KM", "GS", "AS", "UH"};
// Entry reasons of random current stays and of earlier long-term stays; short-term stays use fixed
// texts instead.
inline constexpr std::array<const char*, 4> kEntryReasons = {
    "Aufnahme aus häuslicher Pflege", "Aufnahme aus dem Krankenhaus", "Wechsel aus Kurzzeitpflege",
    "Aufnahme aus anderer Einrichtung"};
// Drawn only for leavers; earlier stays get fixed exit texts.
inline constexpr std::array<const char*, 3> kExitReasons = {
    "Verstorben", "Umzug in andere Einrichtung", "Rückkehr in die eigene Wohnung"};
// Drawn for random absences; scenarios write their own reasons.
inline constexpr std::array<const char*, 4> kAbsenceReasons = {
    "Krankenhausaufenthalt", "Urlaub bei Angehörigen", "Kur", "Krankenhaus (Reha)"};

}  // namespace kelmora::demo::detail
