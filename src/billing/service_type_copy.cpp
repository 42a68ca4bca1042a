/*
 * Copies one service type into a target client and re-points the records that used it. The
 * constructor works out the source and target directories and the key day. run() calls runSteps()
 * and, when that refuses, hands the code to keepStayCodesOfRefusedCopy(). runSteps() refuses
 * before the first write when no target is chosen, when the copy would reuse its own short code in
 * the same client, when a required target table is missing or when a value would not fit its
 * field. It then inserts the service type and passes the new INTNR to the option and link steps.
 * newNumber_ is set only after every insert and before the steps that move references.
 */
#include "billing/service_type_copy.h"

#include "billing/copy_support.h"
#include "core/calendar.h"
#include "data/catalogue.h"

namespace kelmora::billing {

using paradox::Value;
namespace tables = data::tables;

ServiceTypeCopy::ServiceTypeCopy(CopyEnvironment& env, CopyRequest request)
    : env_(env), req_(std::move(request)) {
    // The paths are plain concatenations, so programDir must end in a separator.
    sourceDir_ = env_.programDir + env_.sourceClient;
    targetDir_ = env_.programDir + req_.targetClient;
    // A key date that does not parse leaves keyDay_ at 0 instead of failing. The day-before text
    // is built once here and reused for every stay that ends.
    keyDay_ = parseGermanDate(env_.keyDate).value_or(0);
    dayBeforeKeyDate_ = germanDate(keyDay_ - 1);
}

std::string ServiceTypeCopy::sourceCaption() const {
    return "(#" + std::to_string(req_.number) + ") " + req_.kbz + " - " + req_.name;
}

Result<std::unique_ptr<data::Cursor>> ServiceTypeCopy::openSource(const char* file,
                                                                  const std::string& filter) {
    return env_.session.open(sourceDir_, file, "", filter);
}

Result<std::unique_ptr<data::Cursor>> ServiceTypeCopy::openTarget(const char* file,
                                                                  const std::string& filter) {
    return env_.session.open(targetDir_, file, "", filter);
}

// Both bounds are inclusive: with key day 100, VON 100 and BIS 100 passes, while BIS 99 fails. A
// VON that holds no date counts as blank.
bool ServiceTypeCopy::validOnKeyDate(const Value& von, const Value& bis) const {
    // A blank VON reads as a date before every key date and passes; a blank BIS fails.
    const bool fromOk = !von.is<paradox::Date>() || von.as<paradox::Date>().day <= keyDay_;
    const bool toOk = bis.is<paradox::Date>() && bis.as<paradox::Date>().day >= keyDay_;
    return fromOk && toOk;
}

bool ServiceTypeCopy::beginsOnKeyDate(const Value& von) const {
    // Only a date equal to the key day matches, so a blank VON never begins on it.
    return von.is<paradox::Date>() && von.as<paradox::Date>().day == keyDay_;
}

const std::string& ServiceTypeCopy::dayBeforeKeyDate() const {
    return dayBeforeKeyDate_;
}

// Only checks that each file exists, without opening it, and stops at the first one missing.
bool ServiceTypeCopy::checkDestFiles() const {
    for (const auto& file : data::requiredTargetFiles())
        if (!env_.session.exists(targetDir_, file)) return false;
    return true;
}

Result<ServiceTypeCopy::Outcome> ServiceTypeCopy::run() {
    KELMORA_ASSIGN_OR_RETURN(const Outcome outcome, runSteps());
    // A failed Result returns before this line, so only a refusal records the code as refused.
    // Every refusal in runSteps() comes before the service type is inserted.
    if (outcome == Outcome::Refused) KELMORA_RETURN_IF_ERROR(keepStayCodesOfRefusedCopy());
    return outcome;
}

Result<ServiceTypeCopy::Outcome> ServiceTypeCopy::runSteps() {
    Feedback& fb = env_.feedback;
    if (req_.targetClient.empty()) {
        fb.message(Severity::Information, "Bitte wählen Sie einen Zielmandanten aus.");
        return Outcome::Refused;
    }
    // A copy into its own client with a blank or unchanged short code would collide with the
    // source record itself.
    if (req_.targetClient == env_.sourceClient &&
        (req_.newKbz.empty() || req_.newKbz == req_.kbz)) {
        fb.message(
            Severity::Information,
            "Da Quell- und Zielmandant identisch sind, müssen Sie ein abweichendes Kürzel für "
            "die anzulegende Leistungsart eintragen!");
        return Outcome::Refused;
    }
    if (!checkDestFiles()) {
        fb.message(Severity::Warning, "Mindestens eine notwendige Zieldatei ist im Zielmandanten " +
                                          req_.targetClient +
                                          " nicht vorhanden. Kopieren nicht möglich!");
        return Outcome::Refused;
    }
    // Only an engine error from getOptions() matters here; its found-or-not result is dropped.
    if (req_.withOptions) KELMORA_RETURN_IF_ERROR(getOptions().status());
    if (req_.withPositions) KELMORA_RETURN_IF_ERROR(collectPositions());
    // Nothing may be cut to fit a field: refuse before the first write instead.
    bool fits = true;
    // Runs after the collection steps. It checks positions_ and accounts_ only when they are open.
    KELMORA_RETURN_IF_ERROR(checkFieldWidths(fits));
    if (!fits) return Outcome::Refused;
    // insertServiceType() returns -1 when the short code already exists. It has already warned,
    // and this adds the message naming the source.
    KELMORA_ASSIGN_OR_RETURN(std::int64_t newNumber, insertServiceType());
    if (newNumber < 0) {
        fb.message(Severity::Information, "Die Leistungsart " + sourceCaption() + " aus Mandant " +
                                              env_.sourceClient +
                                              " wurde nicht kopiert, da sie im Ziel unter dem "
                                              "selben Kürzel bereits vorhanden ist.");
        return Outcome::Refused;
    }
    if (req_.withOptions) KELMORA_RETURN_IF_ERROR(insertOptions(newNumber));
    if (req_.withPositions) {
        KELMORA_RETURN_IF_ERROR(insertPositions());
        KELMORA_RETURN_IF_ERROR(insertLinks(newNumber));
    }
    // Prices and formulas are written only together with positions: first the prices, then the
    // formulas.
    if (req_.withPositions && req_.withPrices) {
        KELMORA_RETURN_IF_ERROR(insertPrices(false));
        KELMORA_RETURN_IF_ERROR(insertPrices(true));
    }
    if (req_.withPositions && req_.withAccounts) KELMORA_RETURN_IF_ERROR(insertAccounts());
    newNumber_ = newNumber;
    // Stay codes change only for calendar service types (KALPOS).
    if (req_.kalpos) KELMORA_RETURN_IF_ERROR(changeStayCodes());
    // Assignments move before absences, because a moved absence links to an assignment of the new
    // service type.
    KELMORA_RETURN_IF_ERROR(changeAssignments(false));
    KELMORA_RETURN_IF_ERROR(changeAssignments(true));
    KELMORA_RETURN_IF_ERROR(changeResidentPositions());
    KELMORA_RETURN_IF_ERROR(changePayerPositions());
    if (env_.options.adjustTexts && req_.withPositions) KELMORA_RETURN_IF_ERROR(adjustTexts());
    return Outcome::Copied;
}

// Gathers (table, field, value) lists and checks them in the order pushed. The first value that
// does not fit is logged and shown, sets fits to false and still returns ok, so an error Status
// means only an engine failure. Missing tables and absent fields are skipped.
Status ServiceTypeCopy::checkFieldWidths(bool& fits) {
    fits = true;
    using Values = std::vector<std::pair<std::string, std::string>>;  // field, value
    std::vector<std::pair<const char*, Values>> checks;
    // A blank new short code or name falls back to the source's.
    const std::string kbz = req_.newKbz.empty() ? req_.kbz : req_.newKbz;
    const std::string name = req_.newName.empty() ? req_.name : req_.newName;
    checks.push_back({tables::kServiceTypes, {{"KBZ", kbz}, {"Name", name}}});
    // Values that fit refuse nothing: the walk over the residents that tells whether any
    // assignment moves is needed only for values that would not.
    auto fitIn = [&](const char* file, const Values& values) -> Result<bool> {
        if (!env_.session.exists(targetDir_, file)) return true;
        KELMORA_ASSIGN_OR_RETURN(auto t, openTarget(file));
        for (const auto& [field, value] : values)
            if (t->fieldIndex(field) >= 0 && !t->checkFits(field, value).isOk()) return false;
        return true;
    };
    // Assignments and absences are first checked cheaply. The costly resident walk runs only when
    // a value would not fit.
    for (const bool absences : {false, true}) {
        const char* file = absences ? tables::kResidentAbsences : tables::kResidentServiceTypes;
        const Values values = {{"LstKBZ", req_.newKbz}, {"LstName", name}};
        KELMORA_ASSIGN_OR_RETURN(const bool fit, fitIn(file, values));
        if (fit) continue;
        KELMORA_ASSIGN_OR_RETURN(const bool moves, anyAssignmentMoves(absences));
        if (moves) checks.push_back({file, values});
    }
    if (positions_.isOpen()) {
        Values positionFields;
        // Each collected position adds three values: three positions give nine checks.
        for (positions_.first(); !positions_.eof(); positions_.next())
            for (const char* f : {"KBZ", "LstName", "ReText"})
                positionFields.push_back({f, positions_.text(f).value()});
        checks.push_back({tables::kPositions, positionFields});
        // Account assignments are copied only for positions that have some.
        Values codeFields;
        if (req_.withAccounts && accounts_.isOpen())
            for (accounts_.first(); !accounts_.eof(); accounts_.next()) {
                KELMORA_ASSIGN_OR_RETURN(
                    const bool found,
                    positions_.locate("INTNR", {Value(accounts_.text("BerPosNr").value())}));
                if (found) codeFields.push_back({"BerPosKBZ", positions_.text("KBZ").value()});
            }
        checks.push_back({tables::kAccounts, codeFields});
        for (const bool payers : {false, true}) {
            KELMORA_ASSIGN_OR_RETURN(const auto names, specificPositionNames(payers));
            Values nameFields;
            for (const auto& n : names) nameFields.push_back({"BerPosName", n});
            checks.push_back(
                {payers ? tables::kPayerPositions : tables::kResidentPositions, nameFields});
        }
    }
    // plannedStaysToEnd() keeps the list it finds, and changeStayCodes() later reuses it instead
    // of searching again.
    if (req_.kalpos && env_.session.exists(targetDir_, tables::kResidents)) {
        // The codes of the stays this copy ends and renews.
        Values stayFields;
        KELMORA_ASSIGN_OR_RETURN(const auto* planned, plannedStaysToEnd());
        for (const StayToEnd& found : *planned) {
            // Both codes of each stay are checked in their new form: prefixed, unless this run
            // refused the code.
            stayFields.push_back({"ANW_Werk", newStayCode(found.werk)});
            stayFields.push_back({"ANW_SaSo", newStayCode(found.saso)});
        }
        checks.push_back({tables::kStays, stayFields});
    }
    for (const auto& [file, fields] : checks) {
        // An empty list, such as no accounts, opens nothing.
        if (fields.empty() || !env_.session.exists(targetDir_, file)) continue;
        KELMORA_ASSIGN_OR_RETURN(auto t, openTarget(file));
        for (const auto& [field, value] : fields) {
            if (t->fieldIndex(field) < 0) continue;
            Status s = t->checkFits(field, value);
            if (s.isOk()) continue;
            const std::string text =
                "Die Leistungsart " + sourceCaption() + " wird nicht kopiert: " + s.message() + ".";
            env_.log.write("FEHLER!!! " + text);
            env_.feedback.message(Severity::Warning, text);
            fits = false;
            return Status::ok();
        }
    }
    return Status::ok();
}

// When the source has no options table, this returns false and leaves options_ as it was.
// Otherwise options_ is refilled from that table and receives the record whose LANR is this
// service type's number. The result tells whether any record was taken.
Result<bool> ServiceTypeCopy::getOptions() {
    if (!env_.session.exists(sourceDir_, tables::kServiceTypeOptions)) return false;
    KELMORA_ASSIGN_OR_RETURN(auto t, openSource(tables::kServiceTypeOptions));
    KELMORA_RETURN_IF_ERROR(refill(options_, *t));
    KELMORA_ASSIGN_OR_RETURN(bool found, t->locate("LANR", Value(std::to_string(req_.number))));
    if (found) KELMORA_RETURN_IF_ERROR(appendToMemory(options_, *t));
    options_.first();
    return options_.recordCount() > 0;
}

// Looks up the target short code first. A duplicate returns -1 after a logged warning and writes
// nothing. Otherwise it appends the row with KBZ, Name and KALPOS, and reads INTNR from the posted
// record.
Result<std::int64_t> ServiceTypeCopy::insertServiceType() {
    KELMORA_ASSIGN_OR_RETURN(auto t, openTarget(tables::kServiceTypes));
    const std::string kbz = req_.newKbz.empty() ? req_.kbz : req_.newKbz;
    KELMORA_ASSIGN_OR_RETURN(bool exists, t->locate("KBZ", Value(kbz)));
    if (exists) {
        const std::string text = "Eine Leistungsart mit dem Kürzel " + kbz +
                                 " existiert im Ziel bereits. Kopieren nicht möglich!";
        env_.log.write("FEHLER!!! " + text);
        env_.feedback.message(Severity::Warning, text);
        return std::int64_t{-1};
    }
    t->append();
    KELMORA_RETURN_IF_ERROR(t->setText("KBZ", kbz));
    KELMORA_RETURN_IF_ERROR(t->setText("Name", req_.newName.empty() ? req_.name : req_.newName));
    KELMORA_RETURN_IF_ERROR(t->set("KALPOS", Value(req_.kalpos)));
    KELMORA_RETURN_IF_ERROR(t->post());
    return t->integer("INTNR");
}

// Copies the first collected option record without its first field and points its LANR at the new
// service type. This happens only when the target table exists and options_ is open; otherwise
// only the log lines are written.
Status ServiceTypeCopy::insertOptions(std::int64_t newNumber) {
    env_.log.write("Übernahme Optionen zu den Leistungsarten beginnt.");
    if (env_.session.exists(targetDir_, tables::kServiceTypeOptions) && options_.isOpen()) {
        KELMORA_ASSIGN_OR_RETURN(auto t, openTarget(tables::kServiceTypeOptions));
        options_.first();
        KELMORA_RETURN_IF_ERROR(appendCopyWithoutFirstField(*t, currentValues(options_)));
        KELMORA_RETURN_IF_ERROR(t->setText("LANR", std::to_string(newNumber)));
        KELMORA_RETURN_IF_ERROR(t->post());
        env_.log.write("Optionen zur Leistungsart wurden hinzugefügt.");
    }
    // options_ is closed in every case once the options step is over.
    options_.close();
    env_.log.write("Übernahme Optionen zu den Leistungsarten abgeschlossen.");
    return Status::ok();
}

}  // namespace kelmora::billing
