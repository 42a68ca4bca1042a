#include "data/table_needs.h"

#include "data/catalogue.h"
#include "paradox/table_checker.h"
#include "paradox/table_repair.h"

namespace kelmora::data {

Status checkTableNeeds(Session& session, const std::string& dir,
                       const std::vector<TableNeed>& needs) {
    for (const auto& need : needs) {
        if (!session.exists(dir, need.file)) {
            if (need.optional) continue;
            return Status::notFound("Die Tabelle " + need.file + " fehlt im Verzeichnis " + dir +
                                    ".");
        }
        // Opening reads the whole table: a damaged one or another password is found here,
        // before anything is written, also for a table the run only reads. Such a table the
        // check had to load is let go of again; the run loads it when it gets there.
        const bool wasLoaded = session.isLoaded(dir, need.file);
        KELMORA_ASSIGN_OR_RETURN(auto cursor, session.open(dir, need.file));
        for (const auto& field : need.fields)
            if (cursor->fieldIndex(field) < 0)
                return Status::notFound("Der Tabelle " + cursor->fileName() + " in " + dir +
                                        " fehlt das Feld " + field + ".");
        if (need.written) {
            KELMORA_RETURN_IF_ERROR(cursor->checkWritable());
            KELMORA_RETURN_IF_ERROR(checkSound(session, dir, need.file, !wasLoaded));
        } else if (!wasLoaded) {
            cursor.reset();
            session.release(dir, need.file);
        }
    }
    return Status::ok();
}

Status checkSound(Session& session, const std::string& dir, const std::string& file,
                  bool justLoaded) {
    const std::string path = session.resolve(dir, file);
    if (path.empty()) return Status::ok();
    auto refuse = [&](const std::string& problem) {
        return Status::corrupt("Die Tabelle " + path + " ist beschädigt: " + problem +
                               ". Die Umstellung wurde nicht gestartet; es wurde nichts "
                               "verändert. Bitte zuerst die Tabelle reparieren: kelmora-cli "
                               "repair \"" +
                               path + "\"");
    };
    KELMORA_ASSIGN_OR_RETURN(auto cursor, session.open(dir, file));
    // A table the session has just read is checked as it lies in memory, so that a large
    // table is not read whole twice more; one it read earlier, from its files as they are now.
    std::unique_ptr<paradox::Table> fresh;
    if (!justLoaded) {
        auto opened =
            paradox::Table::open(session.fileSystem(), path, {session.config().tablePassword, ""});
        if (!opened.isOk()) return refuse(opened.status().message());
        fresh = std::move(opened).value();
    }
    const paradox::Table& table = fresh ? *fresh : cursor->table();
    std::vector<std::string> problems = paradox::checkTable(session.fileSystem(), table);
    if (problems.empty()) {
        // What reading tolerates but a writer must not build on (blocks the header does not
        // count, a wrong free list) shows in the repair's plan.
        auto plan = paradox::planRepair(session.fileSystem(), table);
        if (!plan.isOk()) {
            problems.push_back(plan.status().message());
        } else {
            for (const auto& fault : plan.value().unreportedFaults) problems.push_back(fault);
            for (const auto& left : plan.value().unmendable) problems.push_back(left);
        }
    }
    for (const auto& field : requiredIndexFields(file))
        if (!cursor->hasIndexOn(field))
            problems.push_back("der Sekundärindex auf dem Feld " + field +
                               ", den die Suite braucht, fehlt");
    return problems.empty() ? Status::ok() : refuse(problems.front());
}

}  // namespace kelmora::data
