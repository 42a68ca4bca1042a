#include "billing/billing_conversion.h"

#include <chrono>
#include <random>

#include "billing/held_log.h"
#include "billing/law_check.h"
#include "billing/run_needs.h"
#include "billing/service_type_copy.h"
#include "core/calendar.h"
#include "data/catalogue.h"
#include "data/table_needs.h"
#include "platform/path.h"

namespace kelmora::billing {

namespace {

const std::string kSeparator(90, '=');

}  // namespace

BillingConversion::BillingConversion(data::Session& session, std::string clientDir,
                                     std::string client, std::string keyDate, std::string today,
                                     BillingOptions options)
    : session_(session),
      clientDir_(std::move(clientDir)),
      client_(std::move(client)),
      keyDate_(std::move(keyDate)),
      today_(std::move(today)),
      options_(std::move(options)) {}

Status BillingConversion::checkBeforeRun(const ServiceTypeList& list) {
    bool calendar = false;
    const data::MemTable& rows = list.rows();
    if (rows.isOpen()) {
        const int mark = rows.fieldIndex("X"), kalpos = rows.fieldIndex("KALPOS");
        for (int i = 0; i < static_cast<int>(rows.recordCount()); ++i) {
            const auto& x = rows.at(i, mark);
            const auto& k = rows.at(i, kalpos);
            if (x.is<std::string>() && x.as<std::string>() == "J" && k.is<bool>() && k.as<bool>())
                calendar = true;
        }
    }
    return data::checkTableNeeds(session_, clientDir_, billingRunNeeds(calendar));
}

Result<BillingRunResult> BillingConversion::run(ServiceTypeList& list, LineLog& log,
                                                Feedback& feedback) {
    BillingRunResult result;
    BillingRunState state;
    // The steps compare days with the key date; callers check it, this guards the rest.
    if (!parseGermanDate(keyDate_))
        return Status::invalidArgument("Der Stichtag \"" + keyDate_ +
                                       "\" ist kein gültiges Datum.");
    log.write(kSeparator);
    log.write("Umstellung Pflegestufen in Pflegegrade für Abrechnungsschema KMV.velbo gestartet.");
    data::MemTable& rows = list.rows();
    if (!rows.isOpen()) return result;
    if (!stays_.loaded()) KELMORA_RETURN_IF_ERROR(stays_.load(session_, clientDir_));
    // The residents' grades on the key date, for the resident-specific positions; the care
    // run should come first, and the log says so once when it has not.
    {
        KELMORA_ASSIGN_OR_RETURN(const care::CareFacts facts,
                                 care::readCareFacts(session_, clientDir_));
        state.residentGrades = gradesOnKeyDay(facts, parseGermanDate(keyDate_).value());
        KELMORA_ASSIGN_OR_RETURN(const std::string pending,
                                 careRunPendingLine(session_, clientDir_, keyDate_, facts, stays_));
        if (!pending.empty()) log.write(pending);
    }
    // The care levels and the second resident table were needed for these facts only.
    session_.release(clientDir_, data::tables::kCareLevels);
    session_.release(clientDir_, data::tables::kResidents2);
    if (!list.optionsProblem().empty())
        log.write(list.optionsProblem() + ": alle Leistungsarten gelten als aktiv.");

    // The client directory is the program directory followed directly by the client number.
    const std::string programDir = clientDir_.substr(0, clientDir_.size() - client_.size());
    // Lines beyond a few MiB wait in the session's private directory, in a file of this run's
    // own (another program may share the directory).
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string spillName = "Kelmora-Zeilen-" + client_ + "-" + std::to_string(tick) + "-" +
                                  std::to_string(std::random_device{}()) + ".tmp";
    HeldLog held(log, session_.fileSystem(),
                 platform::joinPath(session_.config().privateDir, spillName));
    CopyEnvironment env{session_, programDir, client_, keyDate_, today_,
                        options_, stays_,     held,    feedback, state};
    // Each service type is one unit of work: its changes reach the disk together, once per
    // changed block, before the log calls it converted.
    KELMORA_RETURN_IF_ERROR(session_.combineWrites(true));
    struct WriteThroughAgain {
        data::Session& session;
        ~WriteThroughAgain() { (void)session.combineWrites(false); }  // only after failures
    } writeThroughAgain{session_};
    const int total = static_cast<int>(rows.recordCount());
    feedback.progressStarted(total);
    int done = 0;
    for (int position = 0; position < total; ++position) {
        rows.moveTo(position);
        const std::string number = rows.text("INTNR").value();
        if (number.empty() || rows.text("X").value() != "J") continue;
        CopyRequest req;
        req.number = rows.integer("INTNR").value();
        req.kbz = rows.text("KBZ").value();
        req.name = rows.text("Name").value();
        req.kalpos = rows.logical("KALPOS").value();
        req.targetClient = client_;
        req.newKbz = options_.prefix + req.kbz;
        req.newName = options_.keepTexts ? req.name : options_.prefix + req.name;
        const std::string old = "Leistungsart #" + number + " \"" + req.kbz + " - " + req.name;
        held.write(" ");
        held.write("---");
        held.write(old + "\" wird umgestellt.");
        held.write("Kopie der Leistungsart erhält neuen Namen: \"" + req.newKbz + " - " +
                   req.newName + "\"");
        ServiceTypeCopy copy(env, req);
        auto outcome = copy.run();
        // What a failed step changed is written too: the tables must match what the log says.
        const Status flushed = session_.flushWrites();
        const Status released = held.release();
        if (!flushed.isOk())
            log.write("FEHLER!!! " + old + "\": Die Änderungen konnten nicht vollständig " +
                      "gespeichert werden: " + flushed.message());
        if (!released.isOk()) log.write("FEHLER!!! " + old + "\": " + released.message());
        if (!outcome.isOk() || !flushed.isOk() || !released.isOk()) {
            const Status failure = !outcome.isOk()   ? outcome.status()
                                   : !flushed.isOk() ? flushed
                                                     : released;
            rows.first();
            feedback.message(Severity::Error, failure.message());
            return failure;
        }
        if (outcome.value() == ServiceTypeCopy::Outcome::Copied) {
            log.write(old + "\" wurde erfolgreich umgestellt.");
            ++result.converted;
        } else {
            log.write(old + "\" wurde nicht umgestellt.");
            ++result.refused;
        }
        feedback.progressAdvanced(++done);
        log.write("---");
        log.write(" ");
    }
    KELMORA_RETURN_IF_ERROR(session_.combineWrites(false));
    rows.first();
    feedback.progressAdvanced(total);
    log.write(" ");
    result.residents = state.residentsMoved.size();
    result.inPlace = state.inPlace;
    log.write("Es wurden insgesamt " + std::to_string(result.residents) +
              " Betreute im Mandanten " + client_ + " umgestellt.");
    const std::string closing =
        result.refused ? "Umstellung mit Fehlern beendet." : "Umstellung erfolgreich beendet.";
    log.write(" ");
    log.write(closing);
    log.write(kSeparator);
    for (int i = 0; i < 3; ++i) log.write(" ");
    feedback.progressFinished();
    feedback.message(Severity::Information, closing);
    return result;
}

}  // namespace kelmora::billing
