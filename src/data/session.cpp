/*
 * Opens suite tables by directory and file name, finding the files without regard to letter case,
 * and keeps one OpenTable per path that all cursors on that file share. Every loaded table counts
 * its first change on the session's one clock, so flushWrites can write the tables in the order
 * they were first changed. The directory operations act on the loaded tables whose path starts
 * with that directory plus a separator.
 */
#include "data/session.h"

#include <algorithm>

#include "core/text_case.h"
#include "paradox/table_family.h"
#include "platform/path.h"

namespace kelmora::data {

const char* const kSessionStartError =
    "Bei der Initialisierung der Datenbankumgebung ist ein Fehler aufgetreten. Die Ausführung "
    "des Programms ist nicht möglich. Bitte starten Sie Ihren Computer neu und versuchen Sie es "
    "noch einmal.";

namespace {

// "dir/" ("dir\\" on Windows) for the paths of the files in `dir`, as they are formed (trailing
// separators of either kind dropped).
std::string pathPrefix(const std::string& dir) {
    std::string prefix = dir;
    while (prefix.size() > 1 && (prefix.back() == '/' || prefix.back() == '\\')) prefix.pop_back();
    // "data/" and "data" both give "data" plus the separator, and that separator keeps "data" from
    // matching files of "data2".
    return prefix + platform::kPathSeparator;
}

}  // namespace

// A path that exists but is not a directory fails too, with no detail added because creation
// reported no error; the control directory is only checked, not created.
Result<std::unique_ptr<Session>> Session::start(const SessionConfig& config,
                                                platform::FileSystem& fs) {
    // The private directory lies in the system's temporary directory.
    if (Status made = fs.createDirectories(config.privateDir);
        !made.isOk() || !fs.isDirectory(config.privateDir))
        return Status::error(config.privateDir +
                             ": das temporäre Verzeichnis kann nicht angelegt werden" +
                             (made.isOk() ? std::string() : " (" + made.message() + ")"));
    if (!fs.isDirectory(config.controlDir))
        return Status::error(config.controlDir + ": das Programmverzeichnis gibt es nicht");
    return std::unique_ptr<Session>(new Session(config, fs));
}

std::string Session::resolve(const std::string& dir, const std::string& fileName) const {
    std::string d = dir;
    while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
    // The key always joins with '/' and lower-cases the name, so "A.DB" and "a.db" share one
    // entry.
    const std::string key = d + '/' + lowerCase(fileName);
    if (auto it = resolved_.find(key); it != resolved_.end()) return it->second;
    auto found = paradox::findFileIgnoringCase(fs_, d, fileName);
    const std::string path = found.isOk() ? found.value() : std::string();
    if (!path.empty()) resolved_[key] = path;  // a missing file may still be created
    return path;
}

Result<std::unique_ptr<Cursor>> Session::open(const std::string& dir, const std::string& fileName,
                                              const std::string& orderField,
                                              const std::string& filter) {
    const std::string path = resolve(dir, fileName);
    if (path.empty()) return Status::notFound(dir + ": Tabelle " + fileName + " nicht gefunden");
    std::shared_ptr<OpenTable> shared;
    if (auto it = open_.find(path); it != open_.end()) shared = it->second;
    if (!shared) {
        KELMORA_ASSIGN_OR_RETURN(auto table,
                                 paradox::Table::open(fs_, path, {config_.tablePassword, ""}));
        // A table loaded while combining is on starts combining too, like the tables already open.
        KELMORA_RETURN_IF_ERROR(table->combineWrites(combining_));
        shared = std::make_shared<OpenTable>(std::move(table));
        // Its first change then gets a number from the same counter as every other table's.
        shared->setChangeClock(&changeClock_);
        open_[path] = shared;
    }
    return Cursor::create(shared, orderField, filter);
}

void Session::forget(const std::string& dir) {
    const std::string prefix = pathPrefix(dir);
    auto inDir = [&](const std::string& path) { return path.rfind(prefix, 0) == 0; };
    std::erase_if(open_, [&](const auto& entry) { return inDir(entry.first); });
    std::erase_if(resolved_, [&](const auto& entry) { return inDir(entry.first); });
}

bool Session::isLoaded(const std::string& dir, const std::string& fileName) const {
    const std::string path = resolve(dir, fileName);
    return !path.empty() && open_.count(path) != 0;
}

void Session::release(const std::string& dir, const std::string& fileName) {
    const std::string path = resolve(dir, fileName);
    auto found = open_.find(path);
    // A use count above one means a cursor still holds the table besides this map; a written table
    // stays, so flushWrites and syncWritten still reach it.
    if (found == open_.end() || found->second.use_count() > 1 || found->second->table().written())
        return;
    open_.erase(found);
}

void Session::abandon(const std::string& dir) {
    const std::string prefix = pathPrefix(dir);
    for (auto& [path, table] : open_)
        if (path.rfind(prefix, 0) == 0)
            table->table().abandon(
                "die Umstellung wurde abgebrochen; die Tabelle wird aus der Sicherung "
                "zurückgespielt und hier nicht mehr geschrieben");
    // The tables are forgotten only after each was told to give up its changes.
    forget(dir);
}

Status Session::syncWritten(const std::string& dir) {
    // All waiting changes, of every directory, are written first and in change order, so that sync
    // finds them in the files.
    KELMORA_RETURN_IF_ERROR(flushWrites());
    const std::string prefix = pathPrefix(dir);
    for (auto& [path, table] : open_)
        if (path.rfind(prefix, 0) == 0 && table->table().written())
            KELMORA_RETURN_IF_ERROR(table->table().sync());
    return Status::ok();
}

std::vector<std::string> Session::writtenTables(const std::string& dir) const {
    const std::string prefix = pathPrefix(dir);
    std::vector<std::string> names;
    for (const auto& [path, table] : open_)
        if (path.rfind(prefix, 0) == 0 && table->table().written())
            names.push_back(path.substr(prefix.size()));
    return names;
}

Status Session::combineWrites(bool on) {
    // After a failed flush, nothing is switched.
    if (!on) KELMORA_RETURN_IF_ERROR(flushWrites());  // in order, before the tables do it
    combining_ = on;
    Status first;
    for (auto& [path, table] : open_) {
        Status s = table->table().combineWrites(on);
        // Later tables are still switched after a failure; only the first failure is returned.
        if (first.isOk()) first = s;
    }
    return first;
}

Status Session::flushWrites() {
    std::vector<OpenTable*> changed;
    for (auto& [path, table] : open_)
        if (table->firstUnflushedChange() != 0) changed.push_back(table.get());
    // Smallest clock value first: a table first changed at 1 is written before one first changed
    // at 3.
    std::sort(changed.begin(), changed.end(), [](const OpenTable* a, const OpenTable* b) {
        return a->firstUnflushedChange() < b->firstUnflushedChange();
    });
    for (OpenTable* table : changed) {
        KELMORA_RETURN_IF_ERROR(table->table().flush());
        // Marked only after a successful flush, so a table that failed keeps its place for the
        // next call.
        table->markFlushed();
    }
    return Status::ok();
}

}  // namespace kelmora::data
