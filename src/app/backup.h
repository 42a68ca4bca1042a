#pragma once
// The backups that make a conversion all or nothing. Before a run writes, every file of every
// table family in the client directory and the client's log are copied into
// <program dir>/Kelmora-Sicherung/<client>/<YYYYMMDD-HHMMSS>/, under their paths relative to
// the program directory, with a manifest (file, size, SHA-256). The copies are synced and
// read back against the manifest before the backup counts as written.
//
// A backup also records the state of its run ("Zustand.txt", replaced atomically): written
// but not yet started, unfinished (the run may have written), finished, or rolled back. An
// unfinished backup found when a client is opened means that a run died half-way; it is put
// back before anything else happens.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/file_system.h"

namespace kelmora::app {

enum class BackupState { Incomplete, Unfinished, Finished, RolledBack };

// "unvollständig", "unvollendet", "abgeschlossen", "zurückgerollt".
std::string stateText(BackupState state);

struct BackupFile {
    std::string path;  // relative to the program directory, "/"-separated ("9999/GP_X.DB")
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hex
};

struct Backup {
    std::string name;  // YYYYMMDD-HHMMSS, with "-2", "-3" ... for a second one in that second
    std::string dir;   // the backup's folder, without trailing separator
    std::string kind;  // what the run was ("Pflegestufen", "Abrechnung", ...)
    BackupState state = BackupState::Incomplete;
    std::vector<BackupFile> files;
    // The manifest's own proof, kept in the state file: the SHA-256 of its bytes and the
    // count of its file lines. Empty for backups written before it was kept.
    std::string manifestSha256;
    std::size_t manifestLines = 0;
    // Why an incomplete backup cannot be used ("" for a usable one): no manifest, a manifest
    // that does not prove itself, an unreadable line.
    std::string problem;
    // The table files a finished run wrote (names in the client directory), and whether they
    // were found sound at an open of the client since: a power cut may take what the disk had
    // not yet written, and then the run did not finish.
    std::vector<std::string> runTables;
    bool runTablesChecked = false;

    std::uint64_t bytes() const;
    // "13.12.2026 07:15:00" from the name.
    std::string takenAt() const;
};

struct RestoreSummary {
    int putBack = 0;    // files written from the backup
    int unchanged = 0;  // files that already held the saved bytes
    int removed = 0;    // table-family files created since the backup
};

class BackupStore {
  public:
    // programDir with or without trailing separator; clientDir is programDir + client.
    BackupStore(platform::FileSystem& fs, std::string programDir, std::string client);

    // <program dir>/Kelmora-Sicherung/<client>
    std::string root() const;
    // The client's backups, newest first (an unreadable one is listed as incomplete).
    Result<std::vector<Backup>> list() const;
    Result<Backup> find(const std::string& name) const;

    // Writes and verifies a backup of the client's table families and log. `stamp` is the
    // name wanted (YYYYMMDD-HHMMSS). On failure nothing of it is left and the client's files
    // are untouched.
    Result<Backup> create(const std::string& kind, const std::string& stamp);
    Status setState(Backup& backup, BackupState state);

    // Checks every saved file against the manifest; the first that differs is named.
    Status verify(const Backup& backup) const;
    // Checks the backup against its manifest, then puts back every saved table-family file
    // byte-identical and removes those created since (and leftovers of interrupted writes).
    // The manifest proves itself (its digest and line count in the state file), so a file it
    // does not name was not there; of a backup from before manifests were proven, a file of a
    // table the manifest names is never removed. The client's log is not put back: it keeps
    // the record of what happened.
    Result<RestoreSummary> restore(const Backup& backup);
    // Removes the folder of a backup that never became usable.
    Status discard(const Backup& backup);
    // Removes the backups whose copying was cut off (no manifest was written): they can never
    // be put back. Returns their folders.
    Result<std::vector<std::string>> removeCutOffCopies();

  private:
    std::string clientDir() const;
    Result<Backup> read(const std::string& name) const;
    Status writeState(const Backup& backup);

    platform::FileSystem& fs_;
    std::string programDir_;  // with trailing separator
    std::string client_;
};

// Name of the folder under the program directory that holds all backups.
inline constexpr const char* kBackupFolder = "Kelmora-Sicherung";

}  // namespace kelmora::app
