// The billing positions of a copied service type: collected with their prices, formulas and
// account assignments, copied once per position with the care grade of its care level
// (identical copies already in the target are reused), linked to the new service type, and
// the texts of the run's new records adjusted to care-grade wording.

#include <map>
#include <tuple>

#include "billing/copy_support.h"
#include "billing/position_grades.h"
#include "billing/service_type_copy.h"
#include "billing/text_adjustment.h"
#include "data/catalogue.h"

namespace kelmora::billing {

using paradox::FieldType;
using paradox::Value;
namespace tables = data::tables;

// Gathers in memory what the copy needs from the source client: the links of service type
// req_.number, one copy of each linked position (a link whose BERPOS_NR is empty or not found is
// skipped), and the prices, formulas and account assignments of those positions. insertPositions
// and insertLinks then work only from these memory tables.
Status ServiceTypeCopy::collectPositions() {
    const std::string number = std::to_string(req_.number);
    if (env_.session.exists(sourceDir_, tables::kServiceTypePositions)) {
        KELMORA_ASSIGN_OR_RETURN(auto t, openSource(tables::kServiceTypePositions));
        // Only the links whose LA_NR is this service type's number are read into links_.
        KELMORA_RETURN_IF_ERROR(t->setFilter(equalsFilter(*t, "LA_NR", number)));
        t->setFiltered(true);
        KELMORA_RETURN_IF_ERROR(refill(links_, *t));
        for (t->first(); !t->eof(); t->next()) KELMORA_RETURN_IF_ERROR(appendToMemory(links_, *t));
    }
    if (env_.session.exists(sourceDir_, tables::kPositions)) {
        KELMORA_ASSIGN_OR_RETURN(auto t, openSource(tables::kPositions));
        // positions_ takes two fields the source table lacks: NewINTNR, the INTNR the position
        // will have in the target, and MustInsert, whether a new target record is needed.
        // insertPositions sets both, and insertLinks reads NewINTNR.
        KELMORA_RETURN_IF_ERROR(refill(
            positions_, *t, {{"NewINTNR", FieldType::Long}, {"MustInsert", FieldType::Logical}}));
        const std::string& prefix = env_.options.prefix;
        if (links_.isOpen()) {
            for (links_.first(); !links_.eof(); links_.next()) {
                const std::string target = links_.text("BERPOS_NR").value();
                if (target.empty()) continue;
                // locate moves t onto the linked position, so values() and the text reads below
                // take that record.
                KELMORA_ASSIGN_OR_RETURN(bool found, t->locate("INTNR", Value(target)));
                if (!found) continue;
                KELMORA_ASSIGN_OR_RETURN(auto values, t->values());
                positions_.append();
                KELMORA_RETURN_IF_ERROR(positions_.copyRecord(values));
                KELMORA_RETURN_IF_ERROR(positions_.setText("Kuerzel", "KMV"));
                KELMORA_RETURN_IF_ERROR(positions_.setText("Datum", env_.keyDate));
                KELMORA_RETURN_IF_ERROR(positions_.setText("KBZ", prefix + t->text("KBZ").value()));
                // KBZ always gets the prefix; LstName and ReText get it only when texts are not
                // kept. With prefix "PG_", KBZ "VP" becomes "PG_VP".
                if (!env_.options.keepTexts) {
                    KELMORA_RETURN_IF_ERROR(
                        positions_.setText("LstName", prefix + t->text("LstName").value()));
                    KELMORA_RETURN_IF_ERROR(
                        positions_.setText("ReText", prefix + t->text("ReText").value()));
                }
                // Every collected position starts as to be inserted; the identity pass in
                // insertPositions clears this where the target already holds an equal position.
                KELMORA_RETURN_IF_ERROR(positions_.set("MustInsert", Value(true)));
                KELMORA_RETURN_IF_ERROR(positions_.post());
            }
        }
    }
    // Prices, formulas and account assignments of the collected positions, in the order of
    // the positions (a position collected twice brings its records twice).
    struct Source {
        const char* file;
        data::MemTable* memory;
        const char* field;
        const char* filter;
        bool wanted;
    };
    const Source sources[] = {
        {tables::kPrices, &prices_, "LEISTNR", "", req_.withPrices},
        {tables::kFormulas, &formulas_, "LEISTNR", "", req_.withPrices},
        {tables::kAccounts, &accounts_, "BerPosNr", "KZ='1'", req_.withAccounts}};
    for (const Source& src : sources) {
        if (!src.wanted || !env_.session.exists(sourceDir_, src.file)) continue;
        KELMORA_ASSIGN_OR_RETURN(auto t, openSource(src.file, src.filter));
        KELMORA_RETURN_IF_ERROR(refill(*src.memory, *t));
        // The memory table has been refilled by now, so it is open even when no position was
        // collected and nothing is appended to it.
        if (!positions_.isOpen()) continue;
        for (positions_.first(); !positions_.eof(); positions_.next()) {
            const std::string intnr = positions_.text("INTNR").value();
            if (intnr.empty()) continue;
            // The driving condition first: the value map of the table finds the matches.
            std::string filter = equalsFilter(*t, src.field, intnr);
            // The fixed condition is added after the per-position one, as in "… and KZ='1'".
            if (*src.filter) filter += std::string(" and ") + src.filter;
            KELMORA_RETURN_IF_ERROR(t->setFilter(filter));
            t->setFiltered(true);
            for (t->first(); !t->eof(); t->next())
                KELMORA_RETURN_IF_ERROR(appendToMemory(*src.memory, *t));
        }
    }
    // Every open memory table is moved back to its first record, ready for the steps that follow.
    for (data::MemTable* m : {&links_, &positions_, &prices_, &formulas_, &accounts_})
        if (m->isOpen()) m->first();
    return Status::ok();
}

// Puts the collected positions into the target client. A copy equal to an existing target position
// takes that position's INTNR; every other copy becomes a new record with the next LSTNR and the
// care grade in place of its care level. Nothing is inserted when the target lacks the table or no
// position was collected, but the count line is written in every case.
Status ServiceTypeCopy::insertPositions() {
    env_.log.write("Übernahme \"Berechnungspositionen\" beginnt.");
    int count = 0;
    if (env_.session.exists(targetDir_, tables::kPositions) && positions_.isOpen()) {
        KELMORA_ASSIGN_OR_RETURN(auto target, openTarget(tables::kPositions));
        // Identity pass: a target position equal in these five fields replaces the copy; with
        // several, the last in table order wins.
        using Identity =
            std::tuple<std::string, std::string, std::string, std::string, std::string>;
        std::map<Identity, std::int64_t> identical;
        auto identity = [](auto& row) {
            return Identity{row.text("LstName").value(), row.text("KBZ").value(),
                            row.text("REText").value(), row.text("B_Art").value(),
                            row.text("Verwendung").value()};
        };
        for (target->first(); !target->eof(); target->next())
            identical[identity(*target)] = target->integer("INTNR").value();
        // A matched copy is not inserted. Its NewINTNR points at the existing target record, so
        // insertLinks links to that record.
        for (positions_.first(); !positions_.eof(); positions_.next()) {
            auto it = identical.find(identity(positions_));
            if (it == identical.end()) continue;
            KELMORA_RETURN_IF_ERROR(positions_.edit());
            KELMORA_RETURN_IF_ERROR(positions_.set("MustInsert", Value(false)));
            KELMORA_RETURN_IF_ERROR(positions_.set("NewINTNR", Value(it->second)));
            KELMORA_RETURN_IF_ERROR(positions_.post());
        }
        // The next free position number: one more than the highest.
        const auto mark = target->bookmark();
        KELMORA_RETURN_IF_ERROR(target->setOrder("LSTNR"));
        target->last();
        std::int64_t nextNumber = target->integer("LSTNR").value() + 1;
        KELMORA_RETURN_IF_ERROR(target->setOrder(""));
        target->gotoBookmark(mark);

        for (positions_.first(); !positions_.eof(); positions_.next()) {
            if (!positions_.logical("MustInsert").value()) continue;
            const std::string lstnr = positions_.text("LstNr").value();
            const std::string kbz = positions_.text("KBZ").value();
            const std::string level = positions_.text("PStufe").value();
            env_.log.write("Kopiere Berechnungsposition (" + lstnr + ") " + kbz +
                           " mit Pflegestufe:" + level);
            const std::string grade = gradeForPositionLevel(level);
            // The first field is left out of the copy; the INTNR read back after post is the one
            // the new target record was given.
            KELMORA_RETURN_IF_ERROR(
                appendCopyWithoutFirstField(*target, currentValues(positions_)));
            KELMORA_RETURN_IF_ERROR(target->set("LSTNR", Value(nextNumber++)));
            // PStufe takes the care grade derived from the care level that was logged above.
            KELMORA_RETURN_IF_ERROR(target->setText("PStufe", grade));
            KELMORA_RETURN_IF_ERROR(target->post());
            ++count;
            env_.log.write("Berechnungsposition (" + lstnr + ") " + kbz +
                           " mit Pflegegrad: " + grade + " erstellt.");
            const std::int64_t created = target->integer("INTNR").value();
            KELMORA_RETURN_IF_ERROR(positions_.edit());
            KELMORA_RETURN_IF_ERROR(positions_.set("NewINTNR", Value(created)));
            KELMORA_RETURN_IF_ERROR(positions_.post());
            // The first INTNR created in the whole run is kept in the shared run state, and
            // adjustTexts uses it as the lower bound for the new positions of every copy.
            if (env_.run.firstNewPosition < 0) env_.run.firstNewPosition = created;
        }
    }
    env_.log.write(std::to_string(count) + " Berechnungspositionen kopiert und umgestellt.");
    return Status::ok();
}

// Creates the target links from the new service type to the positions. Each link whose BERPOS_NR
// names a collected position is copied with LA_NR set to newNumber and BERPOS_NR set to that
// position's NewINTNR. This has to follow insertPositions, since before it NewINTNR is empty.
Status ServiceTypeCopy::insertLinks(std::int64_t newNumber) {
    env_.log.write("Übernahme \"interne Verknüpfungen\" zu den Berechnungspositionen beginnt.");
    int count = 0;
    if (env_.session.exists(targetDir_, tables::kServiceTypePositions) && links_.isOpen() &&
        positions_.isOpen()) {
        KELMORA_ASSIGN_OR_RETURN(auto target, openTarget(tables::kServiceTypePositions));
        for (links_.first(); !links_.eof(); links_.next()) {
            KELMORA_ASSIGN_OR_RETURN(
                bool found, positions_.locate("INTNR", {Value(links_.text("BERPOS_NR").value())}));
            if (!found) continue;
            KELMORA_RETURN_IF_ERROR(appendCopyWithoutFirstField(*target, currentValues(links_)));
            KELMORA_RETURN_IF_ERROR(target->setText("LA_NR", std::to_string(newNumber)));
            KELMORA_RETURN_IF_ERROR(
                target->setText("BERPOS_NR", positions_.text("NewINTNR").value()));
            KELMORA_RETURN_IF_ERROR(target->post());
            ++count;
        }
    }
    // links_ is closed whether or not any link was written.
    links_.close();
    env_.log.write(
        std::to_string(count) +
        " interne Verknüpfungen zwischen Leistungsart und Berechnungspositionen hergestellt.");
    return Status::ok();
}

// Rewrites the care-level wording in the records the run created. Each table's marker is the first
// new INTNR, and every record at or above it is adjusted, so records from earlier copies of the
// run are processed again. A table whose marker is still -1 is skipped.
Status ServiceTypeCopy::adjustTexts() {
    struct Target {
        std::int64_t marker;
        const char* file;
        std::vector<const char*> fields;
    };
    const Target targets[] = {
        {env_.run.firstNewPosition, tables::kPositions, {"LstName", "KBZ", "RETEXT"}},
        {env_.run.firstNewResidentPosition, tables::kResidentPositions, {"BerPosName"}},
        {env_.run.firstNewPayerPosition, tables::kPayerPositions, {"BerPosName"}},
        {env_.run.firstNewAccount, tables::kAccounts, {"BerPosKBZ"}},
    };
    for (const Target& t : targets) {
        if (t.marker < 0 || !env_.session.exists(sourceDir_, t.file)) continue;
        KELMORA_ASSIGN_OR_RETURN(auto table, openSource(t.file));
        for (table->first(); !table->eof(); table->next()) {
            // With a marker of 500, the record with INTNR 499 is left alone and records 500 and up
            // are adjusted.
            if (table->integer("INTNR").value() < t.marker) continue;
            // Each record at or above the marker is put into edit and posted, even when none of
            // its fields changes.
            KELMORA_RETURN_IF_ERROR(table->edit());
            for (const char* field : t.fields) {
                KELMORA_ASSIGN_OR_RETURN(std::string text, table->text(field));
                const std::string adjusted = adjustCareLevelWording(text);
                if (adjusted != text) KELMORA_RETURN_IF_ERROR(table->setText(field, adjusted));
            }
            KELMORA_RETURN_IF_ERROR(table->post());
        }
    }
    return Status::ok();
}

}  // namespace kelmora::billing
