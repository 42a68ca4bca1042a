// The care-level conversion's side of the check against the law: the hints per resident of
// the overview and the "Prüfliste zur Umstellung".

#include "care/care_conversion.h"
#include "care/grade_mapping.h"
#include "care/law_check.h"
#include "core/calendar.h"
#include "data/catalogue.h"

namespace kelmora::care {

Result<std::vector<std::string>> CareLevelConversion::residentHints(std::int64_t resident,
                                                                    const std::string& level,
                                                                    bool withEak,
                                                                    const std::string& proposed) {
    std::vector<LevelRecord> records;
    if (careLevels_) {
        KELMORA_RETURN_IF_ERROR(careLevels_->setFilter("BNR=" + std::to_string(resident)));
        careLevels_->setFiltered(true);
        for (careLevels_->first(); !careLevels_->eof(); careLevels_->next()) {
            LevelRecord r;
            KELMORA_ASSIGN_OR_RETURN(r.level, careLevels_->text("PSTUFE"));
            KELMORA_ASSIGN_OR_RETURN(const std::string von, careLevels_->text("VON"));
            KELMORA_ASSIGN_OR_RETURN(const std::string bis, careLevels_->text("BIS"));
            r.von = parseGermanDate(von);
            r.bis = parseGermanDate(bis);
            records.push_back(std::move(r));
        }
    }
    return lawHints(level, withEak, proposed, records, parseGermanDate(keyDate_).value_or(0));
}

Result<std::vector<std::string>> CareLevelConversion::lawCheckLines(const std::string& client) {
    std::vector<std::string> lines = {"Prüfliste zur Umstellung für Mandant " + client +
                                      " zum Stichtag " + keyDate_};
    if (keyDate_ != "01.01.2017")
        lines.push_back(
            "Der Stichtag ist nicht der 01.01.2017: die Überleitung nach §140 SGB XI "
            "gilt zum 01.01.2017 mit dem Stand vom 31.12.2016.");
    lines.push_back("");
    auto text = [](const data::MemTable& t, const char* f) {
        auto v = t.text(f);
        return v.isOk() ? v.value() : std::string();
    };

    // The residents of the overview, as the user has set them up now.
    std::vector<std::string> toCheck, notMarked;
    int marked = 0;
    for (overview_.first(); !overview_.eof(); overview_.next()) {
        const std::string who = "(" + text(overview_, "BNR") + ") " + text(overview_, "BName") +
                                ", " + text(overview_, "BVorname");
        const std::string level = text(overview_, "PStufe");
        const bool withEak = text(overview_, "EAK") == "Y";
        if (text(overview_, "Umstellen") != "Y") {
            notMarked.push_back(who + ": " +
                                (level == kUndetermined ? "keine gültige Pflegestufe am Stichtag"
                                                        : "auf Wunsch nicht ausgewählt"));
        } else {
            ++marked;
        }
        KELMORA_ASSIGN_OR_RETURN(
            const auto hints,
            residentHints(overview_.integer("INTBNR").value(), level, withEak,
                          text(overview_, "Umstellen") == "Y" ? text(overview_, "PGrad") : ""));
        for (const auto& h : hints) toCheck.push_back(who + ": " + h);
    }
    overview_.first();

    // Everyone else of the client, with the reason they are not in the overview.
    std::vector<std::string> leftOut;
    if (session_.exists(clientDir_, data::tables::kResidents)) {
        KELMORA_ASSIGN_OR_RETURN(auto all, session_.open(clientDir_, data::tables::kResidents));
        for (all->first(); !all->eof(); all->next()) {
            auto value = [&](const char* f) {
                auto v = all->text(f);
                return v.isOk() ? v.value() : std::string();
            };
            const std::string intnr = value("INTNR");
            if (intnr.empty() || overview_.locate("INTBNR", {paradox::Value(intnr)}).value())
                continue;
            const std::string who =
                "(" + value("BNR") + ") " + value("Name") + ", " + value("Vorname");
            auto active = all->logical("AKTIV");
            std::string why;
            if (!active.isOk() || !active.value()) {
                why = "nicht aktiv";
            } else if (!stays_.presentOn(intnr, keyDate_)) {
                why = "am Stichtag nicht anwesend";
            } else {
                KELMORA_ASSIGN_OR_RETURN(const std::string level,
                                         queryCareLevel(all->integer("INTNR").value(), keyDate_));
                why = level.rfind("P", 0) == 0 ? "hat bereits den Pflegegrad " + level.substr(1)
                                               : "nicht in der Übersicht";
            }
            leftOut.push_back(who + ": " + why);
        }
        overview_.first();
    }

    auto section = [&](const std::string& title, const std::vector<std::string>& entries) {
        lines.push_back(title + " (" + std::to_string(entries.size()) + "):");
        if (entries.empty()) lines.push_back("  keine");
        for (const auto& e : entries) lines.push_back("  " + e);
        lines.push_back("");
    };
    section("Zu prüfen", toCheck);
    section("Nicht zur Umstellung ausgewählt", notMarked);
    section("Nicht in der Übersicht", leftOut);
    lines.push_back(std::to_string(overview_.recordCount()) + " Betreute in der Übersicht, davon " +
                    std::to_string(marked) + " zur Umstellung ausgewählt; " +
                    std::to_string(leftOut.size()) + " Betreute nicht in der Übersicht.");
    return lines;
}

}  // namespace kelmora::care
