/*
 * Builds a complete demo suite on disk: it checks the options, writes the marker files into the
 * target directory, then fills one directory per client with every suite table. TableWriter wraps
 * one open table and collects a row by field name until append. The write functions share one
 * pattern: open a writer, chain set calls, append, and return the first failing Status. Every
 * random value comes from an Rng seeded by mix of the suite seed with the client name's hash and
 * then with a per-resident or per-table constant, so the same options always yield the same rows.
 * The header time stamp is overwritten last.
 */
#include "demo/demo_suite.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/calendar.h"
#include "core/text_case.h"
#include "data/suite_tables.h"
#include "demo/billing_catalogue.h"
#include "demo/random_source.h"
#include "demo/resident_scenarios.h"
#include "demo/sample_texts.h"
#include "paradox/bytes.h"
#include "paradox/table.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/windows_names.h"

// The demo suite's writer: the tables of the suite from the catalogue and the residents.
namespace kelmora::demo {
namespace {

using namespace detail;
using data::createSuiteTable;
using data::findSuiteLayout;
using data::suiteLayouts;
using data::TableLayout;

// ------------------------------------------------------------------ writing tables

// One suite table open for appending; values are set by field name.
class TableWriter {
  public:
    // Looks up the layout by the given name but opens the file under the layout's own fileName. An
    // unknown name fails before anything is opened. The row buffer gets one blank Value per layout
    // field.
    static Result<std::unique_ptr<TableWriter>> open(platform::FileSystem& fs,
                                                     const std::string& dir,
                                                     const std::string& fileName,
                                                     const std::string& password) {
        const TableLayout* layout = findSuiteLayout(fileName);
        if (!layout) return Status::error("unbekannte Tabelle " + fileName);
        KELMORA_ASSIGN_OR_RETURN(auto table,
                                 paradox::Table::open(fs, platform::joinPath(dir, layout->fileName),
                                                      paradox::OpenOptions{password, ""}));
        std::unique_ptr<TableWriter> w(new TableWriter());
        w->layout_ = layout;
        w->table_ = std::move(table);
        w->row_.resize(layout->fields.size());
        return w;
    }

    // An unknown field does not fail here, so chains stay fluent. Only the first unknown name is
    // kept, and append reports it. missing_ is never cleared, so every later append on this writer
    // fails too.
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
        // The row is blanked before the result is checked, so a failed append cannot carry its
        // values into the next row. count_ grows only on success.
        auto added = table_->append(row_);
        for (auto& v : row_) v = Value();
        if (!added.isOk()) return added.status();
        ++count_;
        return Status::ok();
    }

    int count() const { return count_; }

  private:
    // Private, so a writer only exists through open, with its layout, table and row already set.
    TableWriter() = default;
    const TableLayout* layout_ = nullptr;
    std::unique_ptr<paradox::Table> table_;
    std::vector<Value> row_;
    std::string missing_;
    int count_ = 0;
};

using Writer = std::unique_ptr<TableWriter>;

// Thin wrapper that lets the table writers pass a string literal as the file name.
Result<Writer> openWriter(platform::FileSystem& fs, const std::string& dir, const char* file,
                          const std::string& password) {
    return TableWriter::open(fs, dir, file, password);
}

// Station numbers are 1-based from the catalogue order, so the third entry of kStations gets INR
// 3. Every row carries the same setup date and the ADMIN short sign.
Status writeStations(platform::FileSystem& fs, const std::string& dir,
                     const std::string& password) {
    KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(fs, dir, "GP_STATIONEN.DB", password));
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

Status writeBillingScheme(platform::FileSystem& fs, const std::string& dir,
                          const std::string& password) {
    // Base date for the whole billing scheme. Each of the seven tables below is opened in its own
    // block, so its writer and table are released before the next one opens.
    const Day setUp = day(14, 11, 2005);
    {
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(fs, dir, "GP_ANWFormen.DB", password));
        for (std::size_t i = 0; i < kServiceTypes.size(); ++i) {
            const ServiceType& s = kServiceTypes[i];
            // Sortierung leaves gaps of ten, and Datum steps 90 days per type. For example, the
            // third type (i = 2) gets Sortierung 30 and a date 180 days after the setup day.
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
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(fs, dir, "ABR_LaDetail.DB", password));
        // INTNR counts only the rows written, while LANR keeps the type's catalogue number. If
        // type 2 has Detail::None, type 3 is written with INTNR 2 and LANR 3.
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
            // For any detail value other than Active or SwitchedOff, KZ11 stays blank.
            if (s.detail == Detail::Active) w->set("KZ11", false);
            if (s.detail == Detail::SwitchedOff)
                w->set("KZ11", true).set("Bemerkung", "nicht mehr verwenden");
            KELMORA_RETURN_IF_ERROR(w->append());
        }
    }
    {
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(fs, dir, "ABR_BERPOS.DB", password));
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
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(fs, dir, "ABR_LSTART_BERPOS.DB", password));
        // Reihenfolge counts per service type, in kLinks order. A type's first link gets 1 and its
        // second gets 2, however the links of other types are interleaved. A position of "-" takes
        // kDeletedPosition instead of a catalogue lookup.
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
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(fs, dir, "ABR_BERPREISE.DB", password));
        int intnr = 0;
        // The change date lies 20 days before the price's start date.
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
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(fs, dir, "ABR_BERFORMEL.DB", password));
        int intnr = 0;
        // The same shape as the prices, but the change date lies 14 days before the formula's
        // start date.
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
        KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(fs, dir, "ABR_KONTIERUNG.DB", password));
        int intnr = 0;
        // Account rows refer to their position both by number and by short name. All of them share
        // one date, 30 days after setup.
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
    // All seven resident tables stay open for the whole run. The counters keep running across
    // residents, so a table's INTNR is unique within the client, not within each resident.
    Writer master, second, levels, stays, assignments, absences, positions;
    int stayNr = 0, levelNr = 0, assignmentNr = 0, absenceNr = 0, personalNr = 0, secondNr = 0;
};

// The draws from rng happen in a fixed order (day offset, hour, minute, short sign). Any change to
// that order shifts every later value for this resident. A blank entry keeps Datum blank.
// Otherwise Datum lies 0 to 2 days after entry, at a time between 7:00 and 17:59.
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

// The master row gets the resident's INTNR and BNR. Every dependent table below stores r.intnr in
// its BNR or IntBTRNr column, so the rows join on INTNR, not on the resident number. A blank entry
// date makes Datum fall back to 2 Jan 2008.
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
        // Check2 has three states: a negative eak leaves it blank, 1 gives true and any other
        // value gives false.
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

    // The assessment date is set 14 days before the level starts. Only level "3H" gets a remark.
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

    // Earlier stays come first. The current stay is added as one more stay row only when the
    // resident says so; it is always written into the master row.
    for (const Stay& old : r.history) KELMORA_RETURN_IF_ERROR(writeStayRecord(t, r, old, rng));
    if (r.currentInHistory) KELMORA_RETURN_IF_ERROR(writeStayRecord(t, r, s, rng));

    // Assignments first: absences name the assignment of their service type.
    std::map<std::string, int> assignmentOf;  // service type -> INTNR of its latest assignment
    for (const Assignment& a : r.assignments) {
        // serviceType is a 1-based catalogue number and must lie within kServiceTypes, because the
        // index is not checked.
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
        // A later assignment of the same type replaces the earlier one in the map, so absences
        // always name the latest.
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
    // A price of 0 is written blank. The change date lies three days before the position starts.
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
    // Draws from its own stream, separate from the per-resident streams. The gaps therefore do not
    // shift any resident's values.
    Rng rng(mix(seed, 0x1D5));
    std::vector<int> numbers;
    numbers.reserve(static_cast<std::size_t>(count));
    int next = 1;
    for (int i = 0; i < count; ++i) {
        numbers.push_back(next);
        // In about 4 of 100 steps, 1 to 3 numbers are skipped. For example, after 5 is taken a hit
        // with between giving 2 moves next to 8, so 6 and 7 stay unused.
        next += 1 + (rng.chance(4) ? rng.between(1, 3) : 0);
    }
    return numbers;
}

Status writeResidents(platform::FileSystem& fs, const std::string& dir, const DemoOptions& o,
                      std::uint64_t seed) {
    ResidentTables t;
    const std::string& pw = o.password;
    KELMORA_ASSIGN_OR_RETURN(t.master, openWriter(fs, dir, "GP_BTRStamm.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.second, openWriter(fs, dir, "GP_BTRSTAMM2.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.levels, openWriter(fs, dir, "GP_PSTUFEN.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.stays, openWriter(fs, dir, "GP_EAZeiten.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.assignments, openWriter(fs, dir, "ABR_BTR_LA.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.absences, openWriter(fs, dir, "ABR_BTR_ABS.DB", pw));
    KELMORA_ASSIGN_OR_RETURN(t.positions, openWriter(fs, dir, "ABR_BTR_BERPOS.DB", pw));
    const std::vector<int> numbers = residentNumbers(seed, o.residents);
    for (int i = 0; i < o.residents; ++i) {
        // Each resident gets an Rng of its own, derived from the seed and its position. Its values
        // therefore do not depend on how many draws earlier residents made.
        Rng rng(mix(seed, static_cast<std::uint64_t>(i) + 1));
        Resident r = randomResident(rng, numbers[static_cast<std::size_t>(i)], 1001 + i);
        // The first kScenarioCount residents are reshaped into fixed scenarios. With fewer
        // residents, only that many scenarios are written.
        if (i < kScenarioCount) applyScenario(r, i);
        KELMORA_RETURN_IF_ERROR(writeResident(t, r, rng));
    }
    return Status::ok();
}

// Indexed by payer number modulo 8.
constexpr std::array<const char*, 8> kPayerKinds = {"Pflegekasse", "Pflegekasse", "Pflegekasse",
                                                    "Sozialamt",   "Pflegekasse", "Beihilfe",
                                                    "Pflegekasse", "Bezirk"};

// Payer-specific positions: the care insurances pay the monthly amount per care level.
Status writePayerPositions(platform::FileSystem& fs, const std::string& dir, const DemoOptions& o,
                           std::uint64_t seed) {
    KELMORA_ASSIGN_OR_RETURN(Writer w, openWriter(fs, dir, "ABR_KSTPF_BERPOS.DB", o.password));
    Rng rng(mix(seed, 0xCA55E));
    // At least eight payers, otherwise one per 25 residents: 120 residents give 8 and 500 give 20.
    const int payers = std::max(8, o.residents / 25);
    int intnr = 0;
    // Appends one payer position. A blank start date falls back to 1 Jan 2016 as the change date;
    // otherwise the change date lies five days before the start.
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
        // p = 1 selects index 1, "Pflegekasse". p = 3, 5 and 7 select Sozialamt, Beihilfe and
        // Bezirk, and p = 8 wraps to index 0.
        const std::string kind = kPayerKinds[static_cast<std::size_t>(p % 8)];
        if (kind == "Pflegekasse") {
            KELMORA_RETURN_IF_ERROR(add(p, "LK1", "Pst. 1", 100, y2016, kOpenEnd));
            KELMORA_RETURN_IF_ERROR(
                add(p, "LK2", "Leistungsbetrag Pflegestufe 2", 100, y2016, kOpenEnd));
            KELMORA_RETURN_IF_ERROR(
                add(p, "LK3", "Leistungsbetrag Pflegestufe 3", 100, y2016, kOpenEnd));
            KELMORA_RETURN_IF_ERROR(
                add(p, "LK3H", "Leistungsbetrag Pflegestufe 3H", 100, y2016, kOpenEnd));
            // The extra rows depend on the payer number. p = 12 gets the closed 2015 LK1 row (12 %
            // 3 == 0) and the key-date LK0 row (12 % 5 == 2). p = 4 gets the LK0 row whose end of
            // 0 is written as a blank BIS.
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
            // The non-care payers have p % 8 equal to 3, 5 or 7. p % 4 == 1 holds only for p % 8
            // == 5, so only Beihilfe payers get this row.
            if (p % 4 == 1)
                KELMORA_RETURN_IF_ERROR(
                    add(p, "PS2", "Pflegesatz Pflegestufe 2", 100, day(1, 4, 2017), kOpenEnd));
        }
    }
    return Status::ok();
}

// The header of a table or index data file notes when it was last written. The suite carries a
// fixed date there instead of the clock's, so that the same seed gives the same bytes.
Status stampHeaders(platform::FileSystem& fs, const std::string& clientDir) {
    // Seconds from 1 Jan 1970 to 30 Dec 2016, 17:00. The product is formed in 64 bits before being
    // narrowed to the header's 32-bit field.
    const std::uint32_t stamp = static_cast<std::uint32_t>(
        (static_cast<std::int64_t>(day(30, 12, 2016) - day(1, 1, 1970)) * 86400) + 17 * 3600);
    KELMORA_ASSIGN_OR_RETURN(auto names, fs.list(clientDir));
    // Sorted so that the files are rewritten in the same order whatever order the file system
    // lists them in.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const auto dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        std::string ext = name.substr(dot + 1);
        for (auto& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The extension is compared in upper case, so both "x01" and "X01" match. Extensions that
        // are neither DB nor three letters starting with X, such as "PX", are skipped.
        if (ext != "DB" && !(ext.size() == 3 && ext[0] == 'X')) continue;
        KELMORA_ASSIGN_OR_RETURN(
            auto file, fs.open(platform::joinPath(clientDir, name), platform::OpenMode::ReadWrite));
        std::array<std::uint8_t, 4> bytes{};
        paradox::putLe32(bytes.data(), stamp);
        // Only the four time bytes are rewritten, little-endian, at the header's update-time
        // offset. The rest of the file stays untouched.
        KELMORA_RETURN_IF_ERROR(file->writeAt(paradox::hdr::kUpdateTime, bytes));
    }
    return Status::ok();
}

// Every table is created empty before any is filled. Stamping comes last because each append
// writes the clock's time into the header.
Status writeClient(platform::FileSystem& fs, const std::string& clientDir, const DemoOptions& o,
                   std::uint64_t seed) {
    for (const auto& layout : suiteLayouts())
        KELMORA_RETURN_IF_ERROR(createSuiteTable(fs, clientDir, layout, o.password));
    KELMORA_RETURN_IF_ERROR(writeStations(fs, clientDir, o.password));
    KELMORA_RETURN_IF_ERROR(writeBillingScheme(fs, clientDir, o.password));
    KELMORA_RETURN_IF_ERROR(writeResidents(fs, clientDir, o, seed));
    KELMORA_RETURN_IF_ERROR(writePayerPositions(fs, clientDir, o, seed));
    return stampHeaders(fs, clientDir);
}

// Only reads the file system, so a refusal leaves nothing behind. Each check stops at its first
// problem.
Status checkOptions(platform::FileSystem& fs, const std::string& dir, const DemoOptions& o) {
    if (dir.empty()) return Status::invalidArgument("Kein Zielverzeichnis angegeben.");
    // Before anything is written: Windows would cut the name short or open a device.
    if (std::string why = platform::windowsPathProblem(dir); !why.empty())
        return Status::invalidArgument("Das Zielverzeichnis " + dir + " ist nicht möglich: " + why +
                                       ".");
    if (o.residents < 1)
        return Status::invalidArgument("Die Anzahl der Betreuten muss mindestens 1 sein.");
    if (o.residents > kMaxDemoResidents)
        return Status::invalidArgument("Die Anzahl der Betreuten darf höchstens " +
                                       std::to_string(kMaxDemoResidents) + " sein.");
    if (o.clients.empty()) return Status::invalidArgument("Keine Mandanten angegeben.");
    std::set<std::string> seen;
    for (const auto& c : o.clients) {
        // A client name becomes a directory name: one to four characters, no path or wildcard
        // characters, not "." or "..", and no name Windows reserves.
        const bool bad = c.empty() || c.size() > 4 || c == "." || c == ".." ||
                         c.find_first_of("/\\:*?\"<>|") != std::string::npos ||
                         !platform::windowsNameProblem(c).empty();
        if (bad)
            return Status::invalidArgument("Ungültige Mandantennummer \"" + c +
                                           "\" (ein bis vier Zeichen, keine Pfadzeichen).");
        // Duplicates are compared in lower case, so "ab" and "AB" are refused as the same client.
        if (!seen.insert(lowerCase(c)).second)
            return Status::invalidArgument("Mandant " + c + " ist mehrfach angegeben.");
    }
    // A plain file with the target's name is refused. A missing directory passes and is created
    // later.
    if (fs.isPresent(dir) && !fs.isDirectory(dir))
        return Status::invalidArgument(dir + " ist kein Verzeichnis.");
    if (fs.isDirectory(dir)) {
        // Client directories are found without regard to letter case.
        std::map<std::string, std::string> present;
        auto names = fs.list(dir);
        // A listing that fails counts as an empty directory, so no client clash is reported for
        // it.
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

// Creates the file and writes the text from offset 0.
Status writeMarker(platform::FileSystem& fs, const std::string& path, const std::string& text) {
    KELMORA_ASSIGN_OR_RETURN(auto file, fs.open(path, platform::OpenMode::Create));
    return file->writeAt(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

// Options are checked before the directory is created. The three marker files share one text.
Status writeDemoSuite(platform::FileSystem& fs, const std::string& dir, const DemoOptions& o) {
    KELMORA_RETURN_IF_ERROR(checkOptions(fs, dir, o));
    KELMORA_RETURN_IF_ERROR(fs.createDirectories(dir));
    const char* marker = "Kelmora Demo-Suite: Platzhalter, kein ausführbares Programm.\r\n";
    for (const char* name : {"CURO.EXE", "VELBO.EXE", "KelmoraTool.DLL"})
        KELMORA_RETURN_IF_ERROR(writeMarker(fs, platform::joinPath(dir, name), marker));
    for (const auto& client : o.clients) {
        const std::string clientDir = platform::joinPath(dir, client);
        KELMORA_RETURN_IF_ERROR(fs.createDirectories(clientDir));
        // Each client's seed combines the suite seed with a hash of its name. Two clients in one
        // run therefore get different data, while the same seed and name always give the same
        // data.
        const Status written = writeClient(fs, clientDir, o, mix(o.seed, textHash(client)));
        if (!written.isOk()) {
            // A half-written client would be refused by the next attempt; it was made here.
            (void)fs.removeAll(clientDir);
            return written.withContext("Mandant " + client);
        }
    }
    return Status::ok();
}

}  // namespace kelmora::demo
