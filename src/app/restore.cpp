#include "app/restore.h"

#include "platform/local_time.h"

namespace kelmora::app {

Result<std::vector<Backup>> restorableBackups(platform::FileSystem& fs, const ClientPlace& place) {
    BackupStore store(fs, place.programDir, place.client);
    KELMORA_ASSIGN_OR_RETURN(auto all, store.list());
    std::vector<Backup> usable;
    for (auto& b : all)
        if (b.state != BackupState::Incomplete) usable.push_back(std::move(b));
    return usable;
}

Result<RestoreOutcome> restoreClient(platform::FileSystem& fs, const ClientPlace& place,
                                     const std::string& name, LineLog& log) {
    BackupStore store(fs, place.programDir, place.client);
    RestoreOutcome outcome;
    if (name.empty()) {
        KELMORA_ASSIGN_OR_RETURN(auto all, store.list());
        for (auto& b : all)
            if (b.state != BackupState::Incomplete) {
                outcome.restored = std::move(b);
                break;
            }
        if (outcome.restored.name.empty()) {
            // Only unusable backups: say what is wrong with the newest, not that there is none.
            if (!all.empty())
                return Status::invalidArgument(
                    all.front().problem.empty()
                        ? "Die Sicherung " + all.front().dir +
                              " ist unvollständig und kann nicht zurückgespielt werden."
                        : all.front().problem + " Sie kann nicht zurückgespielt werden.");
            return Status::notFound("Für Mandant " + place.client + " gibt es in " + store.root() +
                                    " keine Sicherung.");
        }
    } else {
        KELMORA_ASSIGN_OR_RETURN(outcome.restored, store.find(name));
        if (outcome.restored.state == BackupState::Incomplete)
            return Status::invalidArgument("Die Sicherung " + outcome.restored.dir +
                                           " ist unvollständig und kann nicht zurückgespielt "
                                           "werden.");
    }
    // A backup that does not prove itself is refused before anything is written, not even
    // the copy of the files as they are.
    KELMORA_RETURN_IF_ERROR(store.verify(outcome.restored));
    // The files as they are now, first: the restore is undone if it dies half-way.
    auto safety = store.create("Wiederherstellung", platform::localTimeText("%Y%m%d-%H%M%S"));
    if (!safety.isOk())
        return Status::error("Vor dem Zurückspielen konnten die Tabellen nicht gesichert werden: " +
                             safety.status().message() + " Es wurde nichts verändert.");
    outcome.safetyCopy = std::move(safety).value();
    KELMORA_RETURN_IF_ERROR(store.setState(outcome.safetyCopy, BackupState::Unfinished));
    auto summary = store.restore(outcome.restored);
    if (!summary.isOk()) {
        // Back to the files as they were; a failure here is left to the next open.
        if (store.restore(outcome.safetyCopy).isOk())
            (void)store.setState(outcome.safetyCopy, BackupState::RolledBack);
        return summary.status();
    }
    outcome.summary = summary.value();
    KELMORA_RETURN_IF_ERROR(store.setState(outcome.safetyCopy, BackupState::Finished));
    log.write(" ");
    log.write("Sicherung " + outcome.restored.dir + " vom " + outcome.restored.takenAt() + " (" +
              outcome.restored.kind +
              ") zurückgespielt: " + std::to_string(outcome.summary.putBack) +
              " Dateien zurückgeschrieben, " + std::to_string(outcome.summary.removed) +
              " seitdem angelegte Tabellendateien entfernt. Die Tabellen davor sind in " +
              outcome.safetyCopy.dir + " gesichert.");
    log.write(std::string(90, '='));
    for (int i = 0; i < 3; ++i) log.write(" ");
    return outcome;
}

}  // namespace kelmora::app
