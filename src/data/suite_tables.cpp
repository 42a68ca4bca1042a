/*
 * Declares in code the field layouts of the suite's care and billing tables, and creates a table
 * file from one of them. buildLayouts runs once, on the first call of suiteLayouts, and the vector
 * it fills is not changed afterwards, so the pointers findSuiteLayout returns stay valid for the
 * whole run. createSuiteTable hands a layout's fields, key setting and secondary indexes to
 * paradox::createTable, together with file options that are the same for every table. Each small
 * helper builds one FieldSpec of a fixed type, with width 0 for every type except text and memo.
 */
#include "data/suite_tables.h"

#include "data/catalogue.h"

#include "platform/path.h"

#include "core/text_case.h"

namespace kelmora::data {
namespace {

using paradox::FieldSpec;
using paradox::FieldType;

FieldSpec autoInc(const char* name) {
    return {name, FieldType::AutoInc, 0};
}
FieldSpec alpha(const char* name, int width) {
    return {name, FieldType::Alpha, width};
}
FieldSpec longInt(const char* name) {
    return {name, FieldType::Long, 0};
}
FieldSpec shortInt(const char* name) {
    return {name, FieldType::Short, 0};
}
FieldSpec number(const char* name) {
    return {name, FieldType::Number, 0};
}
FieldSpec money(const char* name) {
    return {name, FieldType::Money, 0};
}
FieldSpec date(const char* name) {
    return {name, FieldType::Date, 0};
}
FieldSpec timeOfDay(const char* name) {
    return {name, FieldType::Time, 0};
}
FieldSpec logical(const char* name) {
    return {name, FieldType::Logical, 0};
}
// A memo whose first `leader` bytes stay in the record; the rest goes to the .MB.
FieldSpec memo(const char* name, int leader) {
    // The record width is the leader plus 10: memo("Formel", 40) gives a width of 50.
    return {name, FieldType::Memo, leader + 10};
}

// Audit fields that every table the suite's users edit carries at its end.
void addAudit(std::vector<FieldSpec>& f, const char* datum, const char* kuerzel) {
    // Always a date followed by a text of 10, in that order; layouts that place these fields
    // differently, or add a time, list them inline instead.
    f.push_back(date(datum));
    f.push_back(alpha(kuerzel, 10));
}

std::vector<TableLayout> buildLayouts() {
    // The order of the push_back calls is the order in which suiteLayouts lists the tables and
    // findSuiteLayout searches them.
    std::vector<TableLayout> all;

    // ---------------------------------------------------------------- care module
    {
        // Every layout here starts with an auto-increment field at position 0: INTNR, or INR for
        // the stations.
        TableLayout t{tables::kResidents, "Stammdaten der Betreuten", {}, 1, {}};
        // There are 27 fields before the audit pair, so Datum sits at position 27 and Kuerzel at
        // 28; fieldIndex matches names exactly, so "STATION" is found and "Station" is not.
        t.fields = {autoInc("INTNR"),      longInt("BNR"),          alpha("KBZ", 10),
                    alpha("Anrede", 10),   alpha("Name", 40),       alpha("Vorname", 40),
                    alpha("GebName", 40),  date("GebDat"),          alpha("GebOrt", 40),
                    alpha("Strasse", 40),  alpha("PLZ", 5),         alpha("Ort", 40),
                    alpha("Telefon", 20),  alpha("Konfession", 10), alpha("Krankenkasse", 40),
                    alpha("VersNr", 20),   longInt("STATION"),      alpha("Zimmer", 10),
                    logical("AKTIV"),      logical("GESPERRT"),     date("EDAT"),
                    date("ADAT"),          alpha("ANW_Werk", 10),   alpha("ANW_SaSo", 10),
                    alpha("AusGrund", 80), date("HeimVertag"),      alpha("Bemerkung", 80)};
        addAudit(t.fields, "Datum", "Kuerzel");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kResidents2, "Stammdaten der Betreuten, zweiter Teil", {}, 1, {}};
        // BNR sits at position 1 here, as in the first resident layout, and the audit pair follows
        // at 10 and 11.
        t.fields = {autoInc("INTNR"),      longInt("BNR"),           logical("Check1"),
                    logical("Check2"),     logical("Check3"),        alpha("Hausarzt", 40),
                    alpha("Betreuer", 60), alpha("Angehoerige", 60), alpha("Diaet", 40),
                    alpha("Bemerkung", 80)};
        addAudit(t.fields, "Datum", "Kuerzel");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{
            tables::kCareLevels, "Pflegestufen und Pflegegrade mit Gültigkeit", {}, 1, {}};
        // PSTUFE here and PStufe in the positions layout both take 4 characters, but fieldIndex
        // tells the two spellings apart.
        t.fields = {autoInc("INTNR"), longInt("BNR"),       alpha("PSTUFE", 4),    date("VON"),
                    date("BIS"),      date("Begutachtung"), alpha("Bemerkung", 60)};
        addAudit(t.fields, "Datum", "Kuerzel");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kStations, "Stationen und Wohnbereiche", {}, 1, {}};
        // This counter is named INR rather than INTNR, and Betten is a short integer.
        t.fields = {autoInc("INR"),     alpha("KBZ", 10),     alpha("Name", 40),
                    alpha("Etage", 20), alpha("Leitung", 40), alpha("Telefon", 20),
                    shortInt("Betten"), logical("Aktiv")};
        addAudit(t.fields, "Datum", "Kuerzel");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kStays, "Ein- und Austrittszeiten der Betreuten", {}, 1, {}};
        // Datum, Uhrzeit and Kuerzel are listed inline rather than through addAudit, with a time
        // between them, so Kuerzel lands at position 12.
        t.fields = {autoInc("INTNR"),       longInt("BNR"),        date("EDAT"),
                    date("ADAT"),           alpha("ANW_Werk", 10), alpha("ANW_SaSo", 10),
                    alpha("EinGrund", 80),  alpha("AusGrund", 80), date("VertragsDat"),
                    alpha("Bemerkung", 80), date("Datum"),         timeOfDay("Uhrzeit"),
                    alpha("Kuerzel", 10)};
        all.push_back(std::move(t));
    }

    // ---------------------------------------------------------------- billing module
    {
        // Service types are read in the order of their short names, through the KBZ index.
        TableLayout t{tables::kServiceTypes, "Leistungsarten", {}, 1, {{{1}, "", false}}};
        // The secondary index above names field 1, which is KBZ when INTNR counts as 0; a field
        // inserted ahead of KBZ would point that index at another field. This is the only layout
        // in the list given a secondary index.
        t.fields = {autoInc("INTNR"),       alpha("KBZ", 10),       alpha("Name", 40),
                    logical("KALPOS"),      logical("Abwesenheit"), alpha("Farbe", 10),
                    shortInt("Sortierung"), alpha("Bemerkung", 80)};
        addAudit(t.fields, "Datum", "Kuerzel");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kServiceTypeOptions, "Einstellungen der Leistungsarten", {}, 1, {}};
        t.fields = {autoInc("INTNR"), longInt("LANR")};
        // The twelve logical flags KZ1 to KZ12 follow LANR at positions 2 to 13, so Faktor is at
        // 14, Abrechnungsart at 15, Bemerkung at 16 and the audit pair at 17 and 18.
        static const char* const kFlags[] = {"KZ1", "KZ2", "KZ3", "KZ4",  "KZ5",  "KZ6",
                                             "KZ7", "KZ8", "KZ9", "KZ10", "KZ11", "KZ12"};
        for (const char* flag : kFlags) t.fields.push_back(logical(flag));
        t.fields.push_back(number("Faktor"));
        t.fields.push_back(alpha("Abrechnungsart", 20));
        t.fields.push_back(alpha("Bemerkung", 80));
        addAudit(t.fields, "Datum", "Kuerzel");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kServiceTypePositions,
                      "Verknüpfungen von Leistungsarten und Berechnungspositionen",
                      {},
                      1,
                      {}};
        t.fields = {autoInc("INTNR"), longInt("LA_NR"), longInt("BERPOS_NR"),
                    shortInt("Reihenfolge")};
        addAudit(t.fields, "Datum", "Kuerzel");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kPositions, "Berechnungspositionen", {}, 1, {}};
        t.fields = {autoInc("INTNR"),        longInt("LSTNR"),     alpha("KBZ", 10),
                    alpha("LstName", 60),    alpha("ReText", 80),  alpha("B_Art", 10),
                    alpha("Verwendung", 20), alpha("PStufe", 4),   alpha("Einheit", 10),
                    number("MwSt"),          logical("Tageweise"), alpha("Bemerkung", 80)};
        addAudit(t.fields, "Datum", "Kuerzel");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kPrices, "Preise der Berechnungspositionen", {}, 1, {}};
        t.fields = {autoInc("INTNR"), longInt("LEISTNR"),   date("VON"),           date("BIS"),
                    money("PREIS"),   alpha("Einheit", 10), alpha("Bemerkung", 60)};
        // The price, formula and account layouts take their audit names in upper case; fieldIndex
        // compares exactly, so a lookup of "Datum" returns -1 for these three.
        addAudit(t.fields, "DATUM", "KUERZEL");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kFormulas, "Berechnungsformeln der Berechnungspositionen", {}, 1, {}};
        // Formel is the only memo field in these layouts.
        t.fields = {autoInc("INTNR"), longInt("LEISTNR"),       date("VON"),
                    date("BIS"),      alpha("Bezeichnung", 40), memo("Formel", 40)};
        addAudit(t.fields, "DATUM", "KUERZEL");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kAccounts, "Kontierung der Berechnungspositionen", {}, 1, {}};
        // KZ here is a text of 2 characters, while the KZ flags of the options layout are
        // logicals.
        t.fields = {autoInc("INTNR"),          alpha("KZ", 2),
                    longInt("BerPosNr"),       alpha("BerPosKBZ", 10),
                    alpha("Konto", 10),        alpha("GegenKonto", 10),
                    alpha("Kostenstelle", 10), alpha("Kostentraeger", 10),
                    alpha("Bemerkung", 60)};
        addAudit(t.fields, "DATUM", "KUERZEL");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kResidentServiceTypes,
                      "Zuordnungen der Leistungsarten bei den Betreuten",
                      {},
                      1,
                      {}};
        // This layout and the absence layout below share their first seven fields, INTNR through
        // BIS, with the same names, types and positions.
        t.fields = {autoInc("INTNR"),    longInt("BNR"),       longInt("LstArtNr"),
                    alpha("LstKBZ", 10), alpha("LstName", 40), date("VON"),
                    date("BIS"),         number("Anzahl"),     alpha("Bemerkung", 60)};
        addAudit(t.fields, "Datum", "Kuerzel");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kResidentAbsences,
                      "Absetzungen der Leistungsarten bei den Betreuten",
                      {},
                      1,
                      {}};
        t.fields = {autoInc("INTNR"),    longInt("BNR"),        longInt("LstArtNr"),
                    alpha("LstKBZ", 10), alpha("LstName", 40),  date("VON"),
                    date("BIS"),         longInt("INT1"),       alpha("AbsGrund", 40),
                    number("Prozent"),   alpha("Bemerkung", 60)};
        addAudit(t.fields, "Datum", "Kuerzel");
        all.push_back(std::move(t));
    }
    {
        TableLayout t{
            tables::kResidentPositions, "Betreutenspezifische Berechnungspositionen", {}, 1, {}};
        // Kuerzel comes before Datum here, the reverse of addAudit, so Kuerzel is at 10 and Datum
        // at 11.
        t.fields = {autoInc("INTNR"),
                    longInt("IntBTRNr"),
                    longInt("IntBerPosNr"),
                    longInt("BerPosNr"),
                    alpha("BerPosName", 60),
                    number("Menge"),
                    money("Preis"),
                    date("VON"),
                    date("BIS"),
                    alpha("Bemerkung", 60),
                    alpha("Kuerzel", 10),
                    date("Datum")};
        all.push_back(std::move(t));
    }
    {
        TableLayout t{tables::kPayerPositions,
                      "Kostenpflichtigenspezifische Berechnungspositionen",
                      {},
                      1,
                      {}};
        // Laid out like the resident positions, with Anteil in place of Menge and no Preis, so
        // Kuerzel is at 9 and Datum at 10.
        t.fields = {autoInc("INTNR"),
                    longInt("IntKstPfNr"),
                    longInt("IntBerPosNr"),
                    longInt("BerPosNr"),
                    alpha("BerPosName", 60),
                    number("Anteil"),
                    date("VON"),
                    date("BIS"),
                    alpha("Bemerkung", 60),
                    alpha("Kuerzel", 10),
                    date("Datum")};
        all.push_back(std::move(t));
    }
    return all;
}

}  // namespace

int TableLayout::fieldIndex(std::string_view name) const {
    // The comparison is exact and case-sensitive; the first field with that name wins, and -1
    // means there is none.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return static_cast<int>(i);
    return -1;
}

const std::vector<TableLayout>& suiteLayouts() {
    // Built once, on the first call; C++ runs this initialisation only once even when threads
    // reach it together.
    static const std::vector<TableLayout> layouts = buildLayouts();
    return layouts;
}

const TableLayout* findSuiteLayout(std::string_view fileName) {
    for (const auto& t : suiteLayouts())
        if (equalsIgnoringCase(t.fileName, fileName)) return &t;
    return nullptr;
}

Status createSuiteTable(platform::FileSystem& fs, const std::string& dir, const TableLayout& layout,
                        const std::string& password) {
    paradox::CreateOptions o;
    // The same options for every suite table: level 7, 4 KiB blocks, Windows code page 1252, and
    // the ANSIINTL sort with its code.
    o.level = 7;
    o.blockSizeKiB = 4;
    o.codePage = 1252;
    o.sortName = "ANSIINTL";
    o.sortCode = 0x62;
    o.keyFields = layout.keyFields;
    o.password = password;
    o.secondary = layout.secondary;
    // The table is created at dir joined with the layout's file name, in the layout's letter case;
    // a failure comes back with that file name added as context.
    return paradox::createTable(fs, platform::joinPath(dir, layout.fileName), layout.fields, o)
        .withContext(layout.fileName);
}

}  // namespace kelmora::data
