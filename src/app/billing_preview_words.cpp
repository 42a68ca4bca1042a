// The billing conversion's preview in words: the new service types with their positions and
// prices, then per resident and per payer what moves to the copies, then anything else.

#include <algorithm>
#include <map>
#include <set>

#include "app/preview_words.h"
#include "core/text_case.h"
#include "data/catalogue.h"

namespace kelmora::app {
namespace {

namespace t = data::tables;
using Kind = RecordChange::Kind;

// Codes and names are quoted so that a blank value still shows in the sentence, as "".
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The earlier end is added only when it was set and differs from "31.12.3000". Otherwise the
// sentence gives the new end alone.
std::string endText(const RecordChange& c, const char* endField) {
    std::string text = "endet am " + c.field(endField);
    const std::string was = c.old(endField);
    if (!was.empty() && was != "31.12.3000") text += " (bisher bis " + was + ")";
    return text;
}

// Any change the sentences below do not cover, still without hiding it.
std::string generalText(const RecordChange& c) {
    // Appended and removed records get a single word. A changed record lists old → new for each
    // entry of before, paired by index with values, so the two must line up entry for entry.
    std::string text = c.table + ", Datensatz " + std::to_string(c.number) + ": ";
    if (c.kind == Kind::Appended) return text + "neu";
    if (c.kind == Kind::Removed) return text + "entfernt";
    for (std::size_t i = 0; i < c.before.size(); ++i)
        text += (i ? ", " : "") + quoted(std::string(c.before[i].second)) + " → " +
                quoted(std::string(c.values[i].second));
    return text;
}

// The order of the checks decides the sentence: a change of LstKBZ wins even when BIS changed too.
// The end-date sentence applies only when before holds one entry. Anything else falls back to
// generalText.
std::string assignmentText(const RecordChange& c) {
    const std::string code = quoted(c.field("LstKBZ"));
    const std::string period = periodText(c.field("VON"), c.field("BIS"));
    if (c.kind == Kind::Appended)
        return "neu: Leistungsart " + code + " (" + c.field("LstName") + ") " + period;
    if (c.kind == Kind::Changed && c.changed("LstKBZ"))
        return "Leistungsart " + quoted(c.old("LstKBZ")) + " " + period + " auf " + code +
               " umgestellt";
    if (c.kind == Kind::Changed && c.changed("BIS") && c.before.size() == 1)
        return "Leistungsart " + code + " " + endText(c, "BIS");
    return generalText(c);
}

// The reason is added in brackets only when AbsGrund is set. The checks run in the same order as
// in assignmentText.
std::string absenceText(const RecordChange& c) {
    const std::string reason = c.field("AbsGrund").empty() ? "" : " (" + c.field("AbsGrund") + ")";
    const std::string period = periodText(c.field("VON"), c.field("BIS"));
    const std::string code = quoted(c.field("LstKBZ"));
    if (c.kind == Kind::Appended) return "neu: Abwesenheit " + period + reason + " auf " + code;
    if (c.kind == Kind::Changed && c.changed("LstKBZ"))
        return "Abwesenheit " + period + reason + " auf " + code + " umgestellt";
    if (c.kind == Kind::Changed && c.changed("BIS") && c.before.size() == 1)
        return "Abwesenheit ab " + c.field("VON") + reason + " zu " + code + " " +
               endText(c, "BIS");
    return generalText(c);
}

// The price is mentioned only for new positions that carry one.
std::string positionText(const RecordChange& c) {
    const std::string name = quoted(c.field("BerPosName"));
    const std::string period = periodText(c.field("VON"), c.field("BIS"));
    if (c.kind == Kind::Appended) {
        std::string text = "neu: Berechnungsposition " + name + " " + period;
        if (!c.field("Preis").empty()) text += ", Preis " + amountText(c.field("Preis"));
        return text;
    }
    // When only IntBerPosNr changed, the old name is blank and the current name stands on both
    // sides, e.g. "Berechnungsposition "A" … auf "A" umgestellt".
    if (c.kind == Kind::Changed && (c.changed("BerPosName") || c.changed("IntBerPosNr")))
        return "Berechnungsposition " +
               quoted(c.old("BerPosName").empty() ? c.field("BerPosName") : c.old("BerPosName")) +
               " " + period + " auf " + name + " umgestellt";
    if (c.kind == Kind::Changed && c.changed("BIS") && c.before.size() == 1)
        return "Berechnungsposition " + name + " " + endText(c, "BIS");
    return generalText(c);
}

// A stay is told by its two standard service codes, one for weekdays and one for weekends. A
// change of either code outranks a change of ADAT, the end.
std::string stayText(const RecordChange& c) {
    const std::string codes = quoted(c.field("Anw_Werk")) + " (werktags) und " +
                              quoted(c.field("Anw_SaSo")) + " (Sa./So.)";
    if (c.kind == Kind::Appended)
        return "neu: Aufenthalt ab " + c.field("EDAT") + " mit den Standardleistungen " + codes;
    if (c.kind == Kind::Changed && (c.changed("Anw_Werk") || c.changed("Anw_SaSo")))
        return "Aufenthalt ab " + c.field("EDAT") + ": Standardleistungen auf " + codes +
               " umgestellt";
    // EDAT and the reason are optional parts, so a master record without a start date still reads
    // "Aufenthalt endet am …".
    if (c.kind == Kind::Changed && c.changed("ADAT")) {
        std::string text = "Aufenthalt";
        if (!c.field("EDAT").empty()) text += " ab " + c.field("EDAT");
        text += " endet am " + c.field("ADAT");
        if (!c.field("AusGrund").empty()) text += " (Grund " + quoted(c.field("AusGrund")) + ")";
        return text;
    }
    return generalText(c);
}

// Which table a change is in, for what the preview says of it.
enum class Part {
    ServiceType,
    Options,
    Link,
    Position,
    Price,
    Formula,
    Account,  // the copies
    Assignment,
    Absence,
    ResidentPosition,
    Stay,  // per resident
    PayerPosition,
    Other
};

// Which part a table's changes belong to, without regard to the kind of change.
Part tablePart(const std::string& table) {
    // The match is a linear scan that ignores case. A table not listed here goes to Other.
    static const std::vector<std::pair<const char*, Part>> kParts = {
        {t::kServiceTypes, Part::ServiceType},
        {t::kServiceTypeOptions, Part::Options},
        {t::kServiceTypePositions, Part::Link},
        {t::kPositions, Part::Position},
        {t::kPrices, Part::Price},
        {t::kFormulas, Part::Formula},
        {t::kAccounts, Part::Account},
        {t::kResidentServiceTypes, Part::Assignment},
        {t::kResidentAbsences, Part::Absence},
        {t::kResidentPositions, Part::ResidentPosition},
        {t::kStays, Part::Stay},
        {t::kResidents, Part::Stay},  // the master record holds the current stay
        {t::kPayerPositions, Part::PayerPosition},
    };
    for (const auto& [name, part] : kParts)
        if (equalsIgnoringCase(table, name)) return part;
    return Part::Other;
}

// Example: a Changed record in the prices table has a part before Assignment and is not Appended,
// so it becomes Other and appears under "Weitere Änderungen".
Part partOf(const RecordChange& c, Part ofTable) {
    // The copies are new records; a change to an existing one is told as it is.
    if (ofTable < Part::Assignment && c.kind != Kind::Appended) return Part::Other;
    return ofTable;
}

// The resident's number is read from IntBTRNr for resident positions, from INTNR for the master
// table and from BNR otherwise. A blank or non-numeric field makes stoll throw, which yields -1.
// add then files the change as general.
std::int64_t residentOf(const RecordChange& c, Part part) {
    const char* field = part == Part::ResidentPosition               ? "IntBTRNr"
                        : equalsIgnoringCase(c.table, t::kResidents) ? "INTNR"
                                                                     : "BNR";
    try {
        return std::stoll(c.field(field));
    } catch (...) {
        return -1;
    }
}

// The default branch serves Stay, which covers both the stays table and the residents' master
// records.
std::string residentText(const RecordChange& c, Part part) {
    switch (part) {
        case Part::Assignment:
            return assignmentText(c);
        case Part::Absence:
            return absenceText(c);
        case Part::ResidentPosition:
            return positionText(c);
        default:
            return stayText(c);
    }
}

// For example, plural(1, "Formel", "Formeln") gives "1 Formel" and plural(0, …) gives "0 Formeln".
std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// The new service types, each with the positions linked to it.
class BillingChangeWords::Copies {
  public:
    // Every map is keyed by a record number as text. Links are keyed by LA_NR, prices and formulas
    // by LEISTNR, and accounts by BerPosNr. write looks these up by the new records' own numbers,
    // so those fields must carry them. The pointers refer to records that BillingChangeWords keeps
    // in kept_.
    void add(const RecordChange& c, Part part) {
        switch (part) {
            case Part::ServiceType:
                types_.push_back(&c);
                break;
            case Part::Link:
                // Links are kept in arrival order, so a service type's linked positions keep the
                // order in which they came.
                links_[c.field("LA_NR")].push_back(c.field("BERPOS_NR"));
                break;
            case Part::Position:
                positions_[std::to_string(c.number)] = &c;
                break;
            case Part::Price:
                prices_[c.field("LEISTNR")].push_back(&c);
                break;
            case Part::Formula:
                ++formulas_[c.field("LEISTNR")];
                break;
            case Part::Account:
                ++accounts_[c.field("BerPosNr")];
                break;
            default:
                break;  // the options go with their service type, counted in the table
        }
    }

    // Walks the new service types in arrival order. Each linked position is either one of the new
    // positions or an existing one, which is named by its code from existingCodes. Every new
    // position told under some type is recorded in told. After all types, the rest go to untold_.
    // untold_ is never cleared, so each call appends to it again.
    void write(std::vector<std::string>& lines,
               const std::map<std::int64_t, std::string>& existingCodes) {
        if (types_.empty()) return;
        lines.push_back("Neue Leistungsarten (" + std::to_string(types_.size()) + "):");
        std::set<std::string> told;
        for (const RecordChange* type : types_) {
            lines.push_back("  " + quoted(type->field("KBZ")) + " – " + type->field("Name") + ":");
            std::vector<const RecordChange*> made;
            std::set<std::string> seen;
            std::size_t formulas = 0, accounts = 0;
            // operator[] creates an empty link list for a type that has none. That leaves seen
            // empty and leads to "keine Berechnungsposition".
            for (const std::string& position : links_[std::to_string(type->number)]) {
                // A position linked twice to the same type is told once.
                if (!seen.insert(position).second) continue;
                auto found = positions_.find(position);
                if (found != positions_.end()) {
                    made.push_back(found->second);
                    continue;
                }
                // Without a known code the position is shown as "#" plus its number. A non-numeric
                // number makes stoll throw, and the catch keeps that fallback.
                std::string code = "#" + position;
                try {
                    auto existing = existingCodes.find(std::stoll(position));
                    if (existing != existingCodes.end()) code = quoted(existing->second);
                } catch (...) {
                }
                lines.push_back("    verknüpft mit der vorhandenen Berechnungsposition " + code);
            }
            // Per grade, the positions without one last.
            std::stable_sort(made.begin(), made.end(), [](auto* a, auto* b) {
                const std::string ga = a->field("PStufe"), gb = b->field("PStufe");
                return ga.empty() != gb.empty() ? gb.empty() : ga < gb;
            });
            for (const RecordChange* p : made) {
                const std::string number = std::to_string(p->number);
                told.insert(number);
                formulas += formulas_[number];
                accounts += accounts_[number];
                lines.push_back("    " + positionLine(*p));
            }
            // This line appears only when the type has no links at all. A type linked only to
            // existing positions has no such line.
            if (seen.empty()) lines.push_back("    keine Berechnungsposition");
            // Formulas and accounts are summed over the new positions told under this type. The
            // line is left out when both sums are zero.
            if (formulas + accounts > 0)
                lines.push_back("    " + plural(formulas, "Formel", "Formeln") + ", " +
                                plural(accounts, "Kontierung", "Kontierungen"));
        }
        // positions_ is ordered by its text keys, so untold positions come in that order, e.g.
        // "10" before "9".
        for (const auto& [number, position] : positions_)
            if (!told.count(number)) untold_.push_back(position);
        lines.push_back("");
    }

    // Positions made without a link to a new service type.
    const std::vector<const RecordChange*>& untold() const { return untold_; }

    // Names the grade with gradeText, or says "ohne Pflegegrad" when it is blank. It then adds
    // every price with its period, joined by commas after a dash. Example: two prices give "–
    // 12,00 … , 13,00 …", written the way amountText formats them.
    std::string positionLine(const RecordChange& p) {
        const std::string grade = p.field("PStufe");
        std::string line = (grade.empty() ? std::string("ohne Pflegegrad") : gradeText(grade)) +
                           ": " + quoted(p.field("KBZ")) + " " + p.field("LstName");
        const auto& prices = prices_[std::to_string(p.number)];
        for (std::size_t i = 0; i < prices.size(); ++i)
            line += (i ? ", " : " – ") + amountText(prices[i]->field("PREIS")) + " " +
                    periodText(prices[i]->field("VON"), prices[i]->field("BIS"));
        if (prices.empty()) line += " – kein Preis";
        return line;
    }

  private:
    std::vector<const RecordChange*> types_;
    std::map<std::string, std::vector<std::string>> links_;  // service type -> positions
    std::map<std::string, const RecordChange*> positions_;
    std::map<std::string, std::vector<const RecordChange*>> prices_;
    std::map<std::string, std::size_t> formulas_, accounts_;
    std::vector<const RecordChange*> untold_;
};

// The table name is ignored and only the field's name counts. The match ignores case, so "Preis",
// which positionText reads, matches "PREIS" here.
bool BillingChangeWords::reads(std::string_view, std::string_view field) {
    // Every field the sentences above and the copies' lines read, and those that name a
    // resident. A field missing here would read as blank in the words: the preview's test
    // holds the words the same with the appendix (every field decoded) and without.
    static const char* const kRead[] = {
        "ADAT",     "AbsGrund", "Anw_SaSo",   "Anw_Werk", "AusGrund", "BERPOS_NR",
        "BIS",      "BNR",      "BerPosName", "BerPosNr", "EDAT",     "INTNR",
        "IntBTRNr", "KBZ",      "LA_NR",      "LEISTNR",  "LstKBZ",   "LstName",
        "Name",     "PREIS",    "PStufe",     "VON"};
    return std::any_of(std::begin(kRead), std::end(kRead),
                       [&](const char* read) { return equalsIgnoringCase(field, read); });
}

BillingChangeWords::BillingChangeWords(const ResidentDirectory& residents,
                                       const std::map<std::int64_t, std::string>& positionCodes)
    : residents_(residents), positionCodes_(positionCodes), copies_(std::make_unique<Copies>()) {}

// The destructor is defined in this file, where Copies is a complete type, so that copies_ can
// delete it.
BillingChangeWords::~BillingChangeWords() = default;

// tablePart runs only when the table changes from the previous change. A table that comes back
// later is simply looked up again, so the cache never gives a wrong part.
void BillingChangeWords::add(RecordChange&& c) {
    // The changes come table by table.
    if (c.table != lastTable_) {
        lastTable_ = c.table;
        lastTablePart_ = static_cast<int>(tablePart(c.table));
    }
    const Part part = partOf(c, static_cast<Part>(lastTablePart_));
    if (part < Part::Assignment) {
        // The record is moved into kept_ first, because Copies keeps a pointer to it for the lines
        // written at the end.
        kept_.push_back(std::move(c));  // the copies are told together at the end
        copies_->add(kept_.back(), part);
    } else if (part == Part::PayerPosition) {
        // Payer positions keep only their sentence, in arrival order.
        payers_.push_back(positionText(c));
    } else if (part == Part::Other) {
        others_.push_back(generalText(c));
    } else if (const std::int64_t r = residentOf(c, part); r >= 0) {
        // Indented here, as the line it becomes: the changes arrive on a thread of their own,
        // and lines() then only moves the hundreds of thousands of texts.
        std::string line = "      ";
        line += residentText(c, part);
        // The part is stored with the text so that lines() can order one resident's entries by
        // part.
        perResident_[r].push_back({static_cast<int>(part), std::move(line)});
    } else {
        others_.push_back(generalText(c));
    }
}

// Writes the sections in a fixed order: new service types, per resident, payer positions, other
// changes. Each section ends with a blank line. The per-resident texts are moved out, so a second
// call finds them spent.
std::vector<std::string> BillingChangeWords::lines() {
    Copies& copies = *copies_;
    const ResidentDirectory& residents = residents_;
    auto& perResident = perResident_;
    auto& payers = payers_;
    auto& others = others_;
    using Entry = ResidentEntryText;
    std::vector<std::string> lines;
    copies.write(lines, positionCodes_);
    // Positions not linked to any new type join the other changes. This happens before that
    // section is counted and written.
    for (const RecordChange* p : copies.untold())
        others.push_back("neu: " + copies.positionLine(*p));

    if (!perResident.empty()) {
        // By station, then by name, as the overviews list residents.
        struct Told {
            const ResidentEntry* who;
            std::int64_t number;
            std::vector<Entry>* entries;
        };
        std::vector<Told> order;
        order.reserve(perResident.size());
        // Residents missing from the directory get this empty entry. Empty stations and names sort
        // first, so they appear under "Ohne Station" as "Betreuter #<number>".
        static const ResidentEntry kUnknown{};
        // This sizes the reserve as the lines so far, plus two per resident (name and possibly a
        // station heading), plus title and blank line, plus every entry. Example: 10 lines, 3
        // residents with 4 entries each gives 10+6+2+12 = 30.
        std::size_t count = lines.size() + 2 * perResident.size() + 2;
        for (auto& [number, entries] : perResident) {
            auto found = residents.find(number);
            order.push_back(
                {found == residents.end() ? &kUnknown : &found->second, number, &entries});
            count += entries.size();
        }
        // Residents of one station and name by number.
        std::sort(order.begin(), order.end(), [](const Told& a, const Told& b) {
            return std::tie(a.who->station, a.who->name, a.number) <
                   std::tie(b.who->station, b.who->name, b.number);
        });
        lines.reserve(count);
        lines.push_back("Je Betreuten (" + std::to_string(order.size()) + "):");
        // A station heading is written whenever the station differs from the previous one. Because
        // of the sort, each station appears once.
        const std::string* station = nullptr;
        for (const auto& [who, number, told] : order) {
            if (!station || *station != who->station) {
                station = &who->station;
                lines.push_back(
                    "  " +
                    (station->empty() ? std::string("Ohne Station") : "Station " + *station) + ":");
            }
            lines.push_back("    " +
                            (who->name.empty() ? "Betreuter #" + std::to_string(number)
                                               : who->name + " (Nr. " + who->number + ")") +
                            ":");
            // By part, keeping the order within a part. A resident mostly has a handful of
            // entries: those are sorted in place, without the buffer a stable sort takes.
            auto& entries = *told;
            const auto byPart = [](const Entry& a, const Entry& b) { return a.part < b.part; };
            // With 16 entries or fewer, an insertion sort runs in place. It swaps only when an
            // entry's part is strictly less than its neighbour's, so equal parts keep their order,
            // just as with the stable sort.
            if (entries.size() > 16) {
                std::stable_sort(entries.begin(), entries.end(), byPart);
            } else {
                for (std::size_t i = 1; i < entries.size(); ++i)
                    for (std::size_t j = i; j > 0 && byPart(entries[j], entries[j - 1]); --j)
                        std::swap(entries[j], entries[j - 1]);
            }
            for (auto& e : entries) lines.push_back(std::move(e.text));
        }
        lines.push_back("");
    }
    if (!payers.empty()) {
        lines.push_back("Kostenpflichtigenspezifische Berechnungspositionen (" +
                        std::to_string(payers.size()) + "):");
        for (const auto& p : payers) lines.push_back("  " + p);
        lines.push_back("");
    }
    if (!others.empty()) {
        lines.push_back("Weitere Änderungen (" + std::to_string(others.size()) + "):");
        for (const auto& o : others) lines.push_back("  " + o);
        lines.push_back("");
    }
    return lines;
}

}  // namespace kelmora::app
