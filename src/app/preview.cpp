/*
 * Builds a throwaway copy of a client for previews, reads residents and billing position codes
 * through a session, and turns comparison results into the closing lines. ScratchClient::create
 * makes the private directory private, removes old Vorschau-n directories whose lock can be taken,
 * checks free space, picks the first free Vorschau-n, locks it, copies the table-family files into
 * it and starts a session on the copy. The destructor ends the session, drops the lock and removes
 * the directory. countLines and DetailLines turn table summaries and single changes into German
 * text.
 */
#include "app/preview.h"

#include <algorithm>
#include <set>

#include "app/client_lock.h"
#include "core/german_number.h"
#include "core/text_case.h"
#include "data/catalogue.h"
#include "data/field_text.h"
#include "paradox/table_family.h"
#include "platform/path.h"
#include "platform/process.h"

namespace kelmora::app {

// ------------------------------------------------------------------ the scratch copy

Result<std::unique_ptr<ScratchClient>> ScratchClient::create(platform::FileSystem& files,
                                                             const std::string& privateDir,
                                                             const std::string& clientDir,
                                                             const std::string& client,
                                                             const std::string& tablePassword) {
    // The constructor is private, hence new instead of make_unique.
    std::unique_ptr<ScratchClient> scratch(new ScratchClient(files));
    (void)files.createDirectories(privateDir);  // makePrivate names a directory it cannot use
    // A non-empty text from makePrivate means the directory could not be made private, and that
    // text becomes the error.
    if (const std::string refused = platform::makePrivate(privateDir); !refused.empty())
        return Status::error(refused);
    // Leftovers of previews that were killed: a live preview holds the lock of its folder.
    if (const auto entries = files.list(privateDir); entries.isOk())
        for (const auto& name : entries.value()) {
            const std::string path = platform::joinPath(privateDir, name);
            if (name.rfind("Vorschau-", 0) != 0 || !files.isDirectory(path)) continue;
            // If the lock can be taken, no live preview holds the directory. The lock is released
            // before the directory is removed.
            auto unused = ClientLock::acquire(path);
            if (!unused.isOk()) continue;
            unused.value().reset();
            (void)files.removeAll(path);
        }
    // The client's table files, with their sizes.
    KELMORA_ASSIGN_OR_RETURN(const auto names, files.list(clientDir));
    std::vector<std::pair<std::string, std::uint64_t>> tableFiles;
    for (const auto& name : names) {
        const std::string path = platform::joinPath(clientDir, name);
        if (!paradox::isTableFamilyFileName(name) || !files.exists(path)) continue;
        const auto size = files.fileSize(path);
        // An unreadable size counts as 0 in the space estimate below.
        tableFiles.push_back({name, size.isOk() ? size.value() : 0});
    }
    // Room for a copy of the client's tables, with some to spare.
    std::uint64_t bytes = 0;
    for (const auto& [name, size] : tableFiles) bytes += size;
    // One and a half times the tables plus 1 MiB: 10 MiB of tables need 10485760 + 5242880 +
    // 1048576 = 16777216 bytes.
    const std::uint64_t needed = bytes + bytes / 2 + (1 << 20);
    const auto space = files.availableSpace(privateDir);
    // If the free space cannot be determined, the preview goes ahead.
    if (space.isOk() && space.value() < needed)
        return Status::error("Zu wenig freier Speicher für die Vorschau in " + privateDir +
                             ": nötig sind " + megabytesUp(needed) + ", frei sind " +
                             megabytesDown(space.value()) + ".");
    // A fresh directory per preview, so that two previews never share files.
    for (int n = 1;; ++n) {
        // The first n with nothing at the path: with Vorschau-1 present, Vorschau-2 is used.
        scratch->root_ = privateDir + "/Vorschau-" + std::to_string(n);
        if (!files.isPresent(scratch->root_)) break;
    }
    scratch->programDir_ = scratch->root_ + "/";
    // The client directory lies directly under the program directory, which ends in '/'.
    scratch->clientDir_ = scratch->programDir_ + client;
    if (Status made = files.createDirectories(scratch->clientDir_); !made.isOk())
        return Status::error("Das Verzeichnis für die Vorschau " + scratch->clientDir_ +
                             " kann nicht angelegt werden: " + made.message());
    // Held while the preview lives, so that another one does not take it for a leftover.
    auto held = ClientLock::acquire(scratch->root_);
    // Once root_ is set, an early return destroys `scratch`, and its destructor removes the
    // directory made so far.
    if (!held.isOk()) return held.status();
    scratch->lock_ = std::move(held).value();
    // A copy to be thrown away: neither read back nor synced.
    for (const auto& [name, size] : tableFiles)
        KELMORA_RETURN_IF_ERROR(files.copyFile(platform::joinPath(clientDir, name),
                                               platform::joinPath(scratch->clientDir_, name)));
    KELMORA_ASSIGN_OR_RETURN(
        scratch->session_,
        data::Session::start({scratch->root_ + "/privat", scratch->programDir_, tablePassword},
                             files));
    return scratch;
}

ScratchClient::~ScratchClient() {
    // The session goes first because it still uses the copied tables, then the lock, and only then
    // is the directory removed.
    session_.reset();
    lock_.reset();
    (void)files_.removeAll(root_);
}

// ------------------------------------------------------------------ comparing

Result<ResidentDirectory> residentDirectory(data::Session& session, const std::string& clientDir) {
    ResidentDirectory directory;
    // A client without a residents table gives an empty directory, not an error.
    if (!session.exists(clientDir, data::tables::kResidents)) return directory;
    std::map<std::string, std::string> stationCodes;  // INR -> KBZ
    if (session.exists(clientDir, data::tables::kStations)) {
        KELMORA_ASSIGN_OR_RETURN(auto stations, session.open(clientDir, data::tables::kStations));
        for (stations->first(); !stations->eof(); stations->next()) {
            auto number = stations->text("INR");
            auto code = stations->text("KBZ");
            // Stations with an unreadable number or code are skipped; for a repeated INR the last
            // one wins.
            if (number.isOk() && code.isOk()) stationCodes[number.value()] = code.value();
        }
    }
    KELMORA_ASSIGN_OR_RETURN(auto residents, session.open(clientDir, data::tables::kResidents));
    for (residents->first(); !residents->eof(); residents->next()) {
        auto number = residents->integer("INTNR");
        // Residents without a readable INTNR are left out, and unreadable text fields become "".
        if (!number.isOk()) continue;
        auto text = [&](const char* f) {
            auto t = residents->text(f);
            return t.isOk() ? t.value() : std::string();
        };
        auto station = stationCodes.find(text("Station"));
        // A repeated INTNR keeps the last record read. A station code not found among the stations
        // gives an empty station.
        directory[number.value()] = {
            text("BNR"), text("Name") + ", " + text("Vorname"),
            station == stationCodes.end() ? std::string() : station->second};
    }
    return directory;
}

Result<std::map<std::int64_t, std::string>> positionCodes(data::Session& session,
                                                          const std::string& clientDir) {
    std::map<std::int64_t, std::string> codes;
    // A missing positions table gives an empty map.
    if (!session.exists(clientDir, data::tables::kPositions)) return codes;
    KELMORA_ASSIGN_OR_RETURN(auto positions, session.open(clientDir, data::tables::kPositions));
    for (positions->first(); !positions->eof(); positions->next()) {
        auto number = positions->integer("INTNR");
        auto code = positions->text("KBZ");
        if (number.isOk() && code.isOk()) codes[number.value()] = code.value();
    }
    return codes;
}

// ------------------------------------------------------------------ the closing lines

namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Gives lines such as `X #7 geändert: Name "A" → "B"`, or `X #7 neu: Name "A", Vorname "C"` for
// appended and removed records.
std::string recordInDetail(const RecordChange& c) {
    std::string line = c.table + " #" + std::to_string(c.number);
    switch (c.kind) {
        case RecordChange::Kind::Appended:
            line += " neu:";
            break;
        case RecordChange::Kind::Removed:
            line += " entfernt:";
            break;
        case RecordChange::Kind::Changed:
            line += " geändert:";
            // Walks `before` and takes the field names from `values`, relying on both holding the
            // same fields in the same order.
            for (std::size_t i = 0; i < c.before.size(); ++i)
                line += (i ? ", " : " ") + std::string(c.values[i].first) + " " +
                        quoted(std::string(c.before[i].second)) + " → " +
                        quoted(std::string(c.values[i].second));
            break;
    }
    if (c.kind != RecordChange::Kind::Changed)
        for (std::size_t i = 0; const auto& [field, text] : c.values)
            line += (i++ ? ", " : " ") + std::string(field) + " " + quoted(std::string(text));
    // Each run-time field is named after the values, since its value is written only by the run
    // itself.
    for (const auto& field : c.runTimeFields)
        line += ", " + field + " (die Uhrzeit der Umstellung)";
    return line;
}

}  // namespace

std::vector<std::string> countLines(const std::vector<TableSummary>& tables) {
    std::vector<std::string> lines = {"Änderungen je Tabelle:"};
    int appended = 0, changed = 0, removed = 0;
    for (const auto& t : tables) {
        // Tables without changes are left out. "entfernt" appears only when something is removed:
        // 2 appended, 3 changed and 40 unchanged give "X: 2 neu, 3 geändert, 40 unverändert".
        if (t.appended + t.changed + t.removed == 0) continue;
        lines.push_back("  " + t.table + ": " + std::to_string(t.appended) + " neu, " +
                        std::to_string(t.changed) + " geändert, " +
                        (t.removed ? std::to_string(t.removed) + " entfernt, " : "") +
                        std::to_string(t.left) + " unverändert");
        appended += t.appended;
        changed += t.changed;
        removed += t.removed;
    }
    // Only the heading means no table changes, and it is replaced by a single sentence.
    if (lines.size() == 1) return {"Die Umstellung würde nichts ändern."};
    lines.push_back("  Zusammen: " + std::to_string(appended) + " neu, " + std::to_string(changed) +
                    " geändert" + (removed ? ", " + std::to_string(removed) + " entfernt" : ""));
    return lines;
}

DetailLines::DetailLines()
    : lines_{"Anhang: alle Änderungen Datensatz für Datensatz",
             "Jeder Wert steht in Anführungszeichen; die Uhrzeit schreibt erst die Umstellung "
             "selbst."} {}

void DetailLines::add(const RecordChange& change) {
    any_ = true;
    lines_.push_back("  " + recordInDetail(change));
}

std::vector<std::string> DetailLines::take() {
    // take moves the lines out, so "(keine)" follows the two heading lines when nothing was added.
    if (!any_) lines_.push_back("  (keine)");
    return std::move(lines_);
}

std::vector<std::string> detailLines(const Comparison& comparison) {
    DetailLines lines;
    for (const auto& c : comparison.changes) lines.add(c);
    return lines.take();
}

}  // namespace kelmora::app
