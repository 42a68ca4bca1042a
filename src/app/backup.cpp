/*
 * Keeps a client's backups as folders under root(), each holding file copies, a manifest and a
 * state file, and puts them back. create copies the client's table-family files and log, syncs
 * them, writes the manifest atomically, and keeps the manifest's digest and line count only in the
 * returned Backup; they reach Zustand.txt only when setState calls writeState. read rebuilds a
 * Backup from the state file and manifest and rejects manifests that fail their proof or name
 * paths outside the client. list turns every unreadable folder into an entry with `problem` set,
 * which verify then refuses. restore calls verify first, then replaces changed files, removes
 * files created since, and hashes everything again.
 */
#include "app/backup.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

#include "app/environment.h"
#include "app/file_copy.h"
#include "core/german_number.h"
#include "core/sha256.h"
#include "core/text_case.h"
#include "paradox/table_family.h"
#include "platform/path.h"

namespace kelmora::app {
namespace {

constexpr const char* kManifest = "Manifest.tsv";
constexpr const char* kStateFile = "Zustand.txt";
// read skips the first manifest line without comparing it to this heading.
constexpr const char* kManifestHeading = "Datei\tBytes\tSHA-256";

// Leftovers of writes that were interrupted: ours (".kelmora-neu") and the engine's
// (".kelmora-tmp"). They belong to no table and go when a backup is put back.
bool isInterruptedWrite(const std::string& name) {
    // The name must be strictly longer than the suffix, so a file called just ".kelmora-neu" is
    // not taken for a leftover.
    auto endsWith = [&](const std::string& suffix) {
        return name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return endsWith(".kelmora-neu") || endsWith(".kelmora-tmp");
}

// These words are written into Zustand.txt and matched exactly by read, so changing one makes
// older state files read as Incomplete.
std::string stateKey(BackupState state) {
    switch (state) {
        case BackupState::Incomplete:
            return "unvollständig";
        case BackupState::Unfinished:
            return "unvollendet";
        case BackupState::Finished:
            return "abgeschlossen";
        case BackupState::RolledBack:
            return "zurückgerollt";
    }
    // Reached only for a value outside the four enumerators, which writes an empty state word.
    return {};
}

// Bytes are copied unchanged into the string, with no decoding of the text.
std::string toText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string stateText(BackupState state) {
    return stateKey(state);
}

// Sums the sizes from the manifest, not the sizes of the copies on disk.
std::uint64_t Backup::bytes() const {
    std::uint64_t total = 0;
    for (const auto& f : files) total += f.size;
    return total;
}

// Characters 0-3, 4-5 and 6-7 give year, month and day, index 8 (the hyphen) is skipped, and 9-10,
// 11-12 and 13-14 give the time; a "-2" suffix is dropped, and a name shorter than 15 comes back
// unchanged.
std::string Backup::takenAt() const {
    if (name.size() < 15) return name;
    return name.substr(6, 2) + "." + name.substr(4, 2) + "." + name.substr(0, 4) + " " +
           name.substr(9, 2) + ":" + name.substr(11, 2) + ":" + name.substr(13, 2);
}

// programDir_ always ends in a separator, so root() and clientDir() can append to it directly.
BackupStore::BackupStore(platform::FileSystem& fs, std::string programDir, std::string client)
    : fs_(fs), programDir_(withSeparator(programDir)), client_(std::move(client)) {}

std::string BackupStore::root() const {
    return programDir_ + platform::joinPath(kBackupFolder, client_);
}

std::string BackupStore::clientDir() const {
    return programDir_ + client_;
}

Result<Backup> BackupStore::read(const std::string& name) const {
    Backup backup;
    backup.name = name;
    backup.dir = platform::joinPath(root(), name);
    auto state = fs_.readAll(platform::joinPath(backup.dir, kStateFile));
    // A backup without a state file comes back with no files and state Incomplete: verify then
    // refuses it, and removeCutOffCopies discards it if it also has no manifest.
    if (!state.isOk()) return backup;  // written no further than its files: not usable
    std::istringstream lines(toText(state.value()));
    // Lines may end in CR LF: a Windows editor saves them so.
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Art: ", 0) == 0) backup.kind = line.substr(5);
        if (line.rfind("Manifest: ", 0) == 0) {
            std::istringstream proof(line.substr(10));
            proof >> backup.manifestSha256 >> backup.manifestLines;
        }
        if (line.rfind("Tabelle des Laufs: ", 0) == 0) backup.runTables.push_back(line.substr(19));
        if (line == "Tabellen geprüft: ja") backup.runTablesChecked = true;
        if (line.rfind("Zustand: ", 0) == 0) {
            const std::string value = line.substr(9);
            // A state word matching none of the four leaves state at its default, Incomplete.
            for (BackupState s : {BackupState::Unfinished, BackupState::Finished,
                                  BackupState::RolledBack, BackupState::Incomplete})
                if (value == stateKey(s)) backup.state = s;
        }
    }
    auto manifest = fs_.readAll(platform::joinPath(backup.dir, kManifest));
    // This error is what list stores as `problem` for the folder.
    if (!manifest.isOk())
        return Status::corrupt("Die Sicherung " + backup.dir + " hat kein Verzeichnis " +
                               kManifest + ".");
    if (!backup.manifestSha256.empty()) {
        // The manifest proves itself: a line removed or changed is found before anything of
        // the backup is trusted.
        Sha256 digest;
        digest.update(manifest.value());
        std::size_t newlines = 0;
        for (std::uint8_t b : manifest.value()) newlines += b == '\n';
        // The heading also ends in '\n', so a manifest of 3 file lines holds 4 newlines; any
        // added, removed or changed line changes the digest or the count.
        if (digest.finishHex() != backup.manifestSha256 || newlines != backup.manifestLines + 1)
            return Status::corrupt(
                "Die Sicherung " + backup.dir + " ist beschädigt: ihr Verzeichnis " + kManifest +
                " stimmt nicht mit seiner Prüfsumme in " + kStateFile + " überein (" +
                std::to_string(backup.manifestLines) + " Dateien vermerkt).");
    }
    std::istringstream rows(toText(manifest.value()));
    std::string row;
    std::getline(rows, row);  // heading
    while (std::getline(rows, row)) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.empty()) continue;
        // tab1 is the first tab and tab2 the last, so a row needs at least two tabs to split into
        // path, size and digest.
        const auto tab1 = row.find('\t'), tab2 = row.rfind('\t');
        BackupFile f;
        const char* sizeEnd = row.data() + tab2;
        // The size must be decimal digits reaching exactly to the last tab, and the digest exactly
        // 64 characters; only its length is checked here, e.g. "9999/GP_X.DB\t2048\t" followed by
        // 64 characters.
        const bool readable =
            tab1 != std::string::npos && tab2 != tab1 &&
            std::from_chars(row.data() + tab1 + 1, sizeEnd, f.size).ptr == sizeEnd &&
            row.size() - tab2 - 1 == 64;
        if (!readable)
            return Status::corrupt(platform::joinPath(backup.dir, kManifest) +
                                   ": unlesbare Zeile \"" + row + "\"");
        f.path = row.substr(0, tab1);
        f.sha256 = row.substr(tab2 + 1);
        // A manifest names files of this client only; anything else would lead a restore
        // out of the client's place.
        const bool inClient = f.path.rfind(client_ + "/", 0) == 0 &&
                              f.path.find('/', client_.size() + 1) == std::string::npos;
        // create stores the log under the case it has on disk, so the name is also matched
        // case-insensitively.
        const bool isLog = f.path == client_ + "_Kelmora.log" ||
                           lowerCase(f.path) == lowerCase(client_ + "_Kelmora.log");
        // ".." anywhere in the path is refused, even inside an allowed name.
        if ((!inClient && !isLog) || f.path.find("..") != std::string::npos)
            return Status::corrupt(platform::joinPath(backup.dir, kManifest) + ": fremder Pfad \"" +
                                   f.path + "\"");
        backup.files.push_back(std::move(f));
    }
    return backup;
}

Result<std::vector<Backup>> BackupStore::list() const {
    std::vector<Backup> backups;
    // A client with no backup folder yet has an empty list, not an error.
    if (!fs_.isDirectory(root())) return backups;
    KELMORA_ASSIGN_OR_RETURN(auto names, fs_.list(root()));
    std::sort(names.begin(), names.end(), std::greater<>());
    for (const auto& name : names) {
        if (!fs_.isDirectory(platform::joinPath(root(), name))) continue;
        auto backup = read(name);
        if (backup.isOk()) {
            backups.push_back(std::move(backup).value());
        } else {
            // A broken entry keeps state Incomplete and no files; its `problem` makes verify
            // refuse it.
            Backup broken;
            broken.name = name;
            broken.dir = platform::joinPath(root(), name);
            broken.problem = backup.status().message();
            backups.push_back(std::move(broken));
        }
    }
    // Names sort by time; a second backup of the same second ("-2") comes after the first.
    std::stable_sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        const std::string sa = a.name.substr(0, 15), sb = b.name.substr(0, 15);
        if (sa != sb) return sa > sb;
        return a.name.size() != b.name.size() ? a.name.size() > b.name.size() : a.name > b.name;
    });
    return backups;
}

Result<Backup> BackupStore::find(const std::string& name) const {
    // Separators, "." and ".." are refused so that a name cannot reach a folder outside root().
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name == "." || name == ".." ||
        !fs_.isDirectory(platform::joinPath(root(), name)))
        return Status::notFound("Die Sicherung \"" + name + "\" gibt es in " + root() + " nicht.");
    return read(name);
}

Result<Backup> BackupStore::create(const std::string& kind, const std::string& stamp) {
    Backup backup;
    backup.kind = kind;
    backup.name = stamp;
    // If S exists, S-2, S-3 ... are tried until a free name is found.
    for (int n = 2; fs_.isDirectory(platform::joinPath(root(), backup.name)); ++n)
        backup.name = stamp + "-" + std::to_string(n);
    backup.dir = platform::joinPath(root(), backup.name);

    // What to save: every table-family file of the client directory, and the client's log.
    KELMORA_ASSIGN_OR_RETURN(auto names, fs_.list(clientDir()));
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, std::string>> sources;  // absolute path, relative path
    // Names are sorted, so manifest lines come in name order; entries that fs_.exists rejects are
    // skipped.
    for (const auto& name : names)
        if (paradox::isTableFamilyFileName(name) &&
            fs_.exists(platform::joinPath(clientDir(), name)))
            sources.push_back({platform::joinPath(clientDir(), name), client_ + "/" + name});
    std::string programDir = programDir_;
    // Drops the trailing separator for the calls below that take the program directory itself.
    programDir.pop_back();
    auto log = paradox::findFileIgnoringCase(fs_, programDir, client_ + "_Kelmora.log");
    if (log.isOk() && !log.value().empty() && fs_.exists(log.value()))
        sources.push_back({log.value(), log.value().substr(programDir_.size())});

    // Refuse early when the disk cannot hold the copies (with some room to spare).
    std::vector<CopyJob> jobs;
    std::uint64_t needed = 0;
    for (const auto& [from, rel] : sources) {
        // A size that cannot be read counts as 0 towards the space needed.
        const auto size = fs_.fileSize(from);
        jobs.push_back({from, platform::joinPath(backup.dir, platform::nativeSeparators(rel)),
                        size.isOk() ? size.value() : 0});
        needed += jobs.back().size;
    }
    const auto space = fs_.availableSpace(programDir);
    // Needed plus 5% plus 1 MiB: 20,000,000 bytes need 20,000,000 + 1,000,000 + 1,048,576 =
    // 22,048,576; if free space cannot be read, no check is made.
    const std::uint64_t withMargin = needed + needed / 20 + (1 << 20);
    if (space.isOk() && space.value() < withMargin)
        return Status::error("Zu wenig freier Speicher für die Sicherung in " + programDir +
                             ": nötig sind " + megabytesUp(withMargin) + ", frei sind " +
                             megabytesDown(space.value()) + ".");

    // The removal's own error is ignored so that the reason for the failure is what comes back.
    auto fail = [&](const Status& why) -> Status {
        // Nothing of a failed backup stays behind; it was never used.
        (void)fs_.removeAll(backup.dir);
        return why;
    };
    // Creating the client subfolder creates backup.dir too; the log is copied into backup.dir
    // itself.
    if (Status s = fs_.createDirectories(platform::joinPath(backup.dir, client_)); !s.isOk())
        return fail(Status::error("Das Verzeichnis der Sicherung " + backup.dir +
                                  " kann nicht angelegt werden: " + s.message()));
    auto copied = copyFilesVerified(fs_, jobs);
    if (!copied.isOk()) return fail(copied.status());
    // copied.value()[i] is taken as the result for sources[i], so both are used in the same order
    // as jobs.
    for (std::size_t i = 0; i < sources.size(); ++i)
        backup.files.push_back(
            {sources[i].second, copied.value()[i].size, copied.value()[i].sha256});
    // All copies are synced together at the end: the disk writes the earlier ones while the
    // later ones are copied.
    for (const auto& f : backup.files)
        if (Status s =
                syncFile(fs_, platform::joinPath(backup.dir, platform::nativeSeparators(f.path)));
            !s.isOk())
            return fail(
                Status::error(platform::joinPath(backup.dir, platform::nativeSeparators(f.path)) +
                              " kann nicht auf die Platte geschrieben werden: " + s.message()));
    // The manifest is written only after every copy is synced; its absence is what
    // removeCutOffCopies treats as cut-off copying.
    std::string manifest = std::string(kManifestHeading) + "\n";
    for (const auto& f : backup.files)
        manifest += f.path + "\t" + std::to_string(f.size) + "\t" + f.sha256 + "\n";
    if (Status s = replaceFileAtomically(fs_, platform::joinPath(backup.dir, kManifest), manifest);
        !s.isOk())
        return fail(Status::error("Das Verzeichnis der Sicherung " + backup.dir +
                                  " kann nicht geschrieben werden: " + s.message()));
    // The digest is taken over exactly the bytes written, so read's check passes while the
    // manifest stays unchanged.
    Sha256 proof;
    proof.update(
        std::span(reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()));
    backup.manifestSha256 = proof.finishHex();
    // One line per file, matching read's count of newlines minus the heading.
    backup.manifestLines = backup.files.size();
    // The new folders are entries of their parents: those must reach the disk as well.
    for (const std::string& dir : {platform::joinPath(backup.dir, client_), backup.dir, root(),
                                   programDir_ + kBackupFolder, programDir})
        if (Status s = fs_.syncDirectory(dir); !s.isOk()) return fail(s);
    // Every copy was read back chunk by chunk against the bytes its digest was taken from.
    return backup;
}

Status BackupStore::writeState(const Backup& backup) {
    // read accepts these lines in any order; the manifest line is left out when there is no proof.
    std::string text = "Art: " + backup.kind + "\nZustand: " + stateKey(backup.state) + "\n";
    if (!backup.manifestSha256.empty())
        text += "Manifest: " + backup.manifestSha256 + " " + std::to_string(backup.manifestLines) +
                "\n";
    for (const auto& table : backup.runTables) text += "Tabelle des Laufs: " + table + "\n";
    if (backup.runTablesChecked) text += "Tabellen geprüft: ja\n";
    // Replaced atomically so that a crash leaves either the old or the new state file.
    Status s = replaceFileAtomically(fs_, platform::joinPath(backup.dir, kStateFile), text);
    if (!s.isOk())
        return Status::error("Der Zustand der Sicherung " + backup.dir +
                             " kann nicht geschrieben werden: " + s.message());
    return Status::ok();
}

Status BackupStore::setState(Backup& backup, BackupState state) {
    const BackupState before = backup.state;
    backup.state = state;
    Status s = writeState(backup);
    // Put back on failure so that the Backup in memory still matches the file on disk.
    if (!s.isOk()) backup.state = before;
    return s;
}

Status BackupStore::verify(const Backup& backup) const {
    // A listed but unreadable backup is refused before any file is hashed.
    if (!backup.problem.empty())
        return Status::corrupt(backup.problem + " Es wurde nichts zurückgespielt.");
    for (const auto& f : backup.files) {
        auto saved =
            digestFile(fs_, platform::joinPath(backup.dir, platform::nativeSeparators(f.path)));
        // Each copy is hashed again, so damage since create is found here, before restore writes
        // anything.
        if (!saved.isOk() || saved.value().size != f.size || saved.value().sha256 != f.sha256)
            return Status::corrupt("Die Sicherung " + backup.dir + " ist beschädigt: " + f.path +
                                   " stimmt nicht mit ihrem Verzeichnis " + kManifest +
                                   " überein. Es wurde nichts zurückgespielt.");
    }
    // A backup with no files is refused only while Incomplete; one with files passes whatever its
    // state.
    if (backup.files.empty() && backup.state == BackupState::Incomplete)
        return Status::corrupt("Die Sicherung " + backup.dir +
                               " ist unvollständig. Es wurde nichts zurückgespielt.");
    return Status::ok();
}

Status BackupStore::discard(const Backup& backup) {
    if (Status removed = fs_.removeAll(backup.dir); !removed.isOk())
        return Status::error("Die Sicherung " + backup.dir +
                             " kann nicht entfernt werden: " + removed.message());
    // The parent is synced so that the removal itself reaches the disk.
    return fs_.syncDirectory(root());
}

Result<std::vector<std::string>> BackupStore::removeCutOffCopies() {
    std::vector<std::string> removed;
    KELMORA_ASSIGN_OR_RETURN(const auto all, list());
    for (const Backup& b : all) {
        // Only Incomplete backups without a manifest go; an Incomplete one with a manifest stays.
        if (b.state != BackupState::Incomplete || fs_.exists(platform::joinPath(b.dir, kManifest)))
            continue;
        // Stops at the first failing removal; folders already removed stay removed.
        KELMORA_RETURN_IF_ERROR(discard(b));
        removed.push_back(b.dir);
    }
    return removed;
}

Result<RestoreSummary> BackupStore::restore(const Backup& backup) {
    // First the whole backup must prove sound: a damaged one puts nothing back.
    KELMORA_RETURN_IF_ERROR(verify(backup));

    // Windows refuses to replace or delete a write-protected file: the protection comes off
    // before the first file is put back, so that nothing stops half-way, and goes on again
    // afterwards, as it was.
    KELMORA_ASSIGN_OR_RETURN(const auto present, fs_.list(clientDir()));
    std::vector<std::string> protectedFiles;
    for (const auto& name : present) {
        const std::string path = platform::joinPath(clientDir(), name);
        if (!fs_.isReadOnly(path)) continue;
        if (Status s = fs_.setReadOnly(path, false); !s.isOk()) {
            // Protection already taken off is put back, so a refused restore leaves the flags as
            // they were.
            for (const auto& done : protectedFiles) (void)fs_.setReadOnly(done, true);
            return Status::error("Es wurde nichts zurückgespielt: " + s.message());
        }
        protectedFiles.push_back(path);
    }
    struct Protect {
        platform::FileSystem& fs;
        const std::vector<std::string>& files;
        // Runs on every return from here on, errors included; files removed meanwhile are skipped.
        ~Protect() {
            for (const auto& path : files)
                if (fs.exists(path)) (void)fs.setReadOnly(path, true);
        }
    } protectAgain{fs_, protectedFiles};

    RestoreSummary summary;
    std::set<std::string> saved;
    for (const auto& f : backup.files) {
        // Only paths under "<client>/" are restored; the log's path has no such prefix.
        if (f.path.rfind(client_ + "/", 0) != 0) continue;  // the log stays as it is
        const std::string name = f.path.substr(client_.size() + 1);
        saved.insert(name);
        const std::string target = platform::joinPath(clientDir(), name);
        auto current = fs_.exists(target) ? digestFile(fs_, target)
                                          : Result<FileDigest>(Status::notFound(target));
        // A file already holding the saved bytes is neither written nor touched.
        if (current.isOk() && current.value().size == f.size &&
            current.value().sha256 == f.sha256) {
            ++summary.unchanged;
            continue;
        }
        // The copy goes to a side file and is renamed over the target, so the target never holds
        // half a copy; a side file left by a failure is removed by a later restore.
        const std::string tmp = target + ".kelmora-neu";
        auto copied = copyFileDurably(
            fs_, platform::joinPath(backup.dir, platform::nativeSeparators(f.path)), tmp);
        // Once earlier files have been put back, an error here leaves the client partly restored,
        // while the backup stays intact for another attempt.
        if (!copied.isOk() || copied.value().sha256 != f.sha256)
            return Status::error(
                target + " konnte nicht aus der Sicherung zurückgespielt werden: " +
                (copied.isOk() ? std::string("Inhalt weicht ab") : copied.status().message()));
        if (Status s = fs_.rename(tmp, target); !s.isOk())
            return Status::error(
                target + " konnte nicht aus der Sicherung zurückgespielt werden: " + s.message());
        ++summary.putBack;
    }
    // The tables the backup knows, by base name.
    std::set<std::string> savedTables;
    // A name without a dot is lower-cased whole, since rfind gives npos.
    auto baseOf = [](const std::string& name) {
        return lowerCase(name.substr(0, name.rfind('.')));
    };
    for (const auto& name : saved) savedTables.insert(baseOf(name));
    KELMORA_ASSIGN_OR_RETURN(auto names, fs_.list(clientDir()));
    for (const auto& name : names) {
        // A manifest that proves itself names every file there was; one written before manifests
        // were proven may have lost a line, so a file of a table it names stays.
        const bool created = paradox::isTableFamilyFileName(name) && !saved.count(name) &&
                             (!backup.manifestSha256.empty() || !savedTables.count(baseOf(name)));
        // Leftovers of interrupted writes are removed too, but only created files are counted.
        if (!created && !isInterruptedWrite(name)) continue;
        if (!fs_.exists(platform::joinPath(clientDir(), name))) continue;  // not a plain file
        if (Status s = fs_.remove(platform::joinPath(clientDir(), name)); !s.isOk())
            return Status::error(
                platform::joinPath(clientDir(), name) +
                " (nach der Sicherung angelegt) konnte nicht entfernt werden: " + s.message());
        if (created) ++summary.removed;
    }
    KELMORA_RETURN_IF_ERROR(fs_.syncDirectory(clientDir()));
    // What is on disk now must be what was saved.
    for (const auto& f : backup.files) {
        if (f.path.rfind(client_ + "/", 0) != 0) continue;
        // Manifest paths are relative to the program directory, so programDir_ is prefixed rather
        // than clientDir(); only the digest is compared.
        auto now = digestFile(fs_, programDir_ + platform::nativeSeparators(f.path));
        if (!now.isOk() || now.value().sha256 != f.sha256)
            return Status::error(programDir_ + platform::nativeSeparators(f.path) +
                                 " stimmt nach dem Zurückspielen nicht mit der Sicherung überein.");
    }
    return summary;
}

}  // namespace kelmora::app
