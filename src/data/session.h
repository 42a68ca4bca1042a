#pragma once
// The one database session of a program run: its private directory (TempDir), its shared
// control directory (the program directory) and the registered table password. Tables are
// opened through it by directory and file name; file names are matched without regard to
// letter case, and cursors on the same file share one open table.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "data/cursor.h"
#include "platform/file_system.h"

namespace kelmora::data {

struct SessionConfig {
    std::string privateDir;     // TempDir
    std::string controlDir;     // the program directory
    std::string tablePassword;  // never logged or shown
};

class Session {
  public:
    // Creates the private directory (with missing parents) and checks the control directory.
    static Result<std::unique_ptr<Session>> start(const SessionConfig& config,
                                                  platform::FileSystem& fs);

    // The path of `fileName` in `dir`, found without regard to letter case; empty if absent.
    std::string resolve(const std::string& dir, const std::string& fileName) const;
    bool exists(const std::string& dir, const std::string& fileName) const {
        return !resolve(dir, fileName).empty();
    }
    // Opens a cursor on the table, in the order of `orderField` ("" = key order) and with
    // `filter` switched on when it is not empty.
    Result<std::unique_ptr<Cursor>> open(const std::string& dir, const std::string& fileName,
                                         const std::string& orderField = "",
                                         const std::string& filter = "");
    // Whether the session holds the table loaded.
    bool isLoaded(const std::string& dir, const std::string& fileName) const;

    const SessionConfig& config() const { return config_; }
    platform::FileSystem& fileSystem() const { return fs_; }
    // Drops what the session loaded or found of the tables in `dir`, after their files were
    // replaced behind its back (a restore from a backup): the next open reads them anew.
    // Cursors opened before keep the old contents and must not be used for writing.
    void forget(const std::string& dir);
    // Lets go of a table that was only read and that no cursor holds any more, so that its
    // memory goes back before the work goes on (a run's large tables it needed only once);
    // the next open reads it anew. A table written through the session stays.
    void release(const std::string& dir, const std::string& fileName);
    // Before the tables of `dir` are put back from a backup: every table loaded from there
    // gives up the changes that wait and writes nothing more (cursors still holding one get
    // an error on writing, and nothing reaches the disk when they let go of it); then the
    // session forgets them.
    void abandon(const std::string& dir);
    // Makes every table of `dir` written through this session durable, through the files the
    // tables hold (after their waiting changes are written).
    Status syncWritten(const std::string& dir);
    // The file names of the tables of `dir` written through this session.
    std::vector<std::string> writtenTables(const std::string& dir) const;

    // While on, the tables of this session (open now or opened later) keep their changes
    // until flushWrites(): a conversion writes each changed block once per unit of work
    // instead of once per record. Switching off flushes.
    Status combineWrites(bool on);
    // Writes the waiting changes table by table, in the order the tables were first changed
    // since the last flush; stops at the first failure (the tables after it keep theirs).
    Status flushWrites();

  private:
    Session(SessionConfig config, platform::FileSystem& fs) : config_(std::move(config)), fs_(fs) {}
    SessionConfig config_;
    platform::FileSystem& fs_;
    // Tables stay loaded for the session's lifetime, as the steps open the same tables again
    // and again (per resident, per service type); every write goes through them.
    std::map<std::string, std::shared_ptr<OpenTable>> open_;
    // Where a directory's file names were found (names in lower case); the suite's tables
    // neither appear nor vanish while a conversion runs.
    mutable std::map<std::string, std::string> resolved_;
    bool combining_ = false;
    std::uint64_t changeClock_ = 0;
};

// The German message shown when the session cannot be started.
extern const char* const kSessionStartError;

}  // namespace kelmora::data
