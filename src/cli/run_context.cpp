/*
 * Prepares every command's run in a fixed order: key date, client, program area, client lock,
 * suite lock files, session, and recovery of an unfinished run. Each step returns its exit code
 * before the next one starts, with the reason on err. The RunContext keeps the normalized options,
 * the ClientWork that holds the lock, and the session. The commands use these afterwards, for
 * example through clientPlace and filesOf.
 */
#include "cli/run_context.h"

#include "app/conversion_log.h"
#include "app/environment.h"
#include "app/settings.h"
#include "cli/console_feedback.h"
#include "core/calendar.h"
#include "core/text_case.h"

namespace kelmora::cli {

std::vector<std::string> splitComma(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last item is pushed even when it is empty. So "a," gives "a" and "", and "a,,b" gives
    // three items. Only the empty string gives none.
    if (!s.empty()) out.push_back(cur);
    return out;
}

namespace {

// Refuses (exit 2) a conversion whose program area the suite in the program directory does not
// offer, as the wizard's page 1 does not offer it.
int requireProgramArea(const RunOptions& options, app::ProgramArea::Kind kind, std::ostream& err) {
    // The area is accepted as soon as any area installed in programDir has the wanted kind.
    // Otherwise err names what is missing.
    for (const auto& area : app::programAreas(filesOf(options), options.programDir))
        if (area.kind == kind) return 0;
    const bool care = kind == app::ProgramArea::Kind::CareLevels;
    err << "Fehler: "
        << (care ? "Die Umstellung der Pflegestufen (KMV.curo oder KMV.velbo: CURO.EXE oder "
                   "VELBO.EXE)"
                 : "Die Umstellung des Abrechnungsschemas (KMV.velbo mit VELBO.EXE und "
                   "KelmoraTool.DLL)")
        << " ist in " << options.programDir << " nicht installiert.\n";
    return 2;
}

}  // namespace

int prepareRun(const RunOptions& options, RunContext& context, std::ostream& err, Access access,
               std::optional<app::ProgramArea::Kind> area) {
    context.options = options;
    platform::FileSystem& fs = filesOf(options);
    const auto key = parseGermanDate(options.keyDate);
    // Bounds are compared as day numbers, so an unparseable text and a date outside the range both
    // give exit 2.
    if (!key || *key < dayNumber(2016, 6, 30) || *key > dayNumber(3000, 12, 31)) {
        err << "Fehler: Der Stichtag \"" << options.keyDate
            << "\" ist kein Datum zwischen 30.06.2016 und 31.12.3000.\n";
        return 2;
    }
    // Stores the normalized text, so "1.1.2017" becomes "01.01.2017" in context.options. The error
    // messages above quote the text as it was given.
    context.options.keyDate = germanDate(*key);
    if (characterCount(options.client) > 4) {
        err << "Fehler: Die Mandantennummer \"" << options.client
            << "\" ist länger als 4 Zeichen.\n";
        return 2;
    }
    // context.work owns the ClientWork, so the lock taken below lasts as long as the context does.
    context.work = std::make_unique<app::ClientWork>(fs, options.programDir);
    app::ClientWork& work = *context.work;
    if (Status s = work.choose(options.client); !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 2;
    }
    context.clientDir = work.clientDir();
    // Checked after the client is chosen but before the lock, so a missing area ends with exit 2
    // and no lock taken.
    if (area)
        if (int code = requireProgramArea(options, *area, err)) return code;
    // Read takes the shared lock and Write the exclusive one, so two writers, or a writer and a
    // reader, exclude each other. A failure gives exit 1.
    if (Status s = work.lock(access == Access::Read ? app::ClientLock::Mode::Shared
                                                    : app::ClientLock::Mode::Exclusive);
        !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 1;
    }
    // Only writing commands look for the suite's lock files. The callback gets the files found;
    // returning true lets the write go on, which happens only with ignoreLocks.
    if (access == Access::Write && !work.mayWrite([&](const std::vector<std::string>& found) {
            if (options.ignoreLocks) return true;
            err << "Fehler: " << app::suiteLocksMessage(options.client, found)
                << " (Wer sicher ist, dass die Dateien von einem Absturz übrig sind: "
                   "--ignore-locks.)\n";
            return false;
        }))
        return 1;
    // A settings failure goes through the same branch as a failed session start. Both print
    // kSessionStartError and give exit 1; the settings' own message is not shown.
    auto settings = app::loadSettings(fs, options.programDir);
    auto session =
        settings.isOk()
            ? data::Session::start(
                  {app::privateTempDir(), options.programDir, settings.value().tablePassword}, fs)
            : Result<std::unique_ptr<data::Session>>(settings.status());
    if (!session.isOk()) {
        err << "Fehler: " << data::kSessionStartError << "\n";
        return 1;
    }
    context.session = std::move(session).value();
    ConsoleFeedback recovery(err, err);
    // Recovery needs the session's table password, so it can only run after the session starts.
    // Both of its feedback streams are err, so out holds only the command's output.
    return work.recover(recovery, context.session->config().tablePassword).isOk() ? 0 : 1;
}

app::ClientPlace clientPlace(const RunContext& context) {
    return {context.options.programDir, context.options.client, context.clientDir};
}

}  // namespace kelmora::cli
