// Prices, formulas and account assignments of the new billing-position copies: the prices
// valid on the key date or beginning after it, the formulas valid on the key date, and every
// account assignment, pointing at the copy.

#include "billing/copy_support.h"
#include "billing/position_grades.h"
#include "billing/service_type_copy.h"
#include "data/catalogue.h"

namespace kelmora::billing {

using paradox::Value;
namespace tables = data::tables;

// Copies the rows of `prices_` or, when `formulas` is set, of `formulas_` into the target table of
// the same kind. A row is copied only when its LEISTNR locates a row in `positions_` whose
// MustInsert is set. When the target file is missing or either in-memory table is closed, nothing
// is copied, but the source is still closed and a count of 0 is logged. Any failing call returns
// its error at once.
Status ServiceTypeCopy::insertPrices(bool formulas) {
    const char* what = formulas ? "Berechnungsformeln" : "Preise";
    env_.log.write(std::string("Übernahme \"") + what + "\" zu den Berechnungspositionen beginnt.");
    data::MemTable& source = formulas ? formulas_ : prices_;
    const char* file = formulas ? tables::kFormulas : tables::kPrices;
    int count = 0;
    if (env_.session.exists(targetDir_, file) && source.isOpen() && positions_.isOpen()) {
        KELMORA_ASSIGN_OR_RETURN(auto target, openTarget(file));
        // `locate` moves `positions_` onto the matching position, so the later reads of
        // MustInsert, NewINTNR and KBZ belong to this source row.
        for (source.first(); !source.eof(); source.next()) {
            KELMORA_ASSIGN_OR_RETURN(
                bool found, positions_.locate("INTNR", {Value(source.text("LEISTNR").value())}));
            if (!found || !positions_.logical("MustInsert").value()) continue;
            const Value von = source.value("VON").value();
            // Prices that begin after the key date are copied too (with their own dates), or
            // the copy would have no price once the one valid on the key date ends.
            const bool later =
                !formulas && von.is<paradox::Date>() && von.as<paradox::Date>().day > keyDay_;
            // Rows that are neither later prices nor valid on the key date by `validOnKeyDate` are
            // skipped, so formulas are never copied ahead of their start.
            if (!later && !validOnKeyDate(von, source.value("BIS").value())) continue;
            // Field 0 is left for the target to number. Every other field is taken by position, so
            // the source and target layouts must share their field order.
            KELMORA_RETURN_IF_ERROR(appendCopyWithoutFirstField(*target, currentValues(source)));
            KELMORA_RETURN_IF_ERROR(
                target->setText("LEISTNR", positions_.text("NewINTNR").value()));
            // A price valid on the key date restarts at the key date on the copy. A later price
            // keeps its own VON, and formulas keep theirs.
            if (!formulas && !later) KELMORA_RETURN_IF_ERROR(target->setText("VON", env_.keyDate));
            KELMORA_RETURN_IF_ERROR(target->setText("DATUM", env_.today));
            KELMORA_RETURN_IF_ERROR(target->setText("KUERZEL", "KMV"));
            if (!formulas) {
                // A null PREIS stays null. Otherwise the stored number passes through
                // `replacedPrice` before the row is posted.
                KELMORA_ASSIGN_OR_RETURN(Value price, target->value("PREIS"));
                if (!price.isNull())
                    KELMORA_RETURN_IF_ERROR(target->set(
                        "PREIS", Value(replacedPrice(target->number("PREIS").value()))));
            }
            KELMORA_RETURN_IF_ERROR(target->post());
            // Only later prices get a line of their own, because their dates differ from the key
            // date.
            if (later)
                env_.log.write("Preis ab " + target->text("VON").value() + " bis " +
                               target->text("BIS").value() + " (" + target->text("PREIS").value() +
                               ") zu \"" + positions_.text("KBZ").value() + "\" übernommen.");
            ++count;
        }
    }
    // After this close, a second call for the same kind finds the source closed and copies
    // nothing.
    source.close();
    env_.log.write(std::to_string(count) + " \"" + what +
                   "\" zu den Berechnungspositionen übernommen.");
    return Status::ok();
}

// Follows the pattern of `insertPrices` for `accounts_`, matched on BerPosNr, but with no date
// test. The copy also takes the position's KBZ as BerPosKBZ, and `accounts_` is left open.
Status ServiceTypeCopy::insertAccounts() {
    env_.log.write("Übernahme \"Kontierungen\" zu den Berechnungspositionen beginnt.");
    int count = 0;
    if (env_.session.exists(targetDir_, tables::kAccounts) && accounts_.isOpen() &&
        positions_.isOpen()) {
        KELMORA_ASSIGN_OR_RETURN(auto target, openTarget(tables::kAccounts));
        for (accounts_.first(); !accounts_.eof(); accounts_.next()) {
            KELMORA_ASSIGN_OR_RETURN(
                bool found,
                positions_.locate("INTNR", {Value(accounts_.text("BerPosNr").value())}));
            if (!found || !positions_.logical("MustInsert").value()) continue;
            KELMORA_RETURN_IF_ERROR(appendCopyWithoutFirstField(*target, currentValues(accounts_)));
            KELMORA_RETURN_IF_ERROR(
                target->setText("BerPosNr", positions_.text("NewINTNR").value()));
            KELMORA_RETURN_IF_ERROR(target->setText("BerPosKBZ", positions_.text("KBZ").value()));
            KELMORA_RETURN_IF_ERROR(target->setText("DATUM", env_.today));
            KELMORA_RETURN_IF_ERROR(target->setText("KUERZEL", "KMV"));
            KELMORA_RETURN_IF_ERROR(target->post());
            // INTNR is read only after `post`, once the table has numbered the record. The first
            // number of the run is kept, and it is never replaced once it is non-negative.
            const std::int64_t created = target->integer("INTNR").value();
            if (env_.run.firstNewAccount < 0) env_.run.firstNewAccount = created;
            ++count;
        }
    }
    env_.log.write(std::to_string(count) +
                   " \"Kontierungen\" zu den Berechnungspositionen übernommen.");
    return Status::ok();
}

}  // namespace kelmora::billing
