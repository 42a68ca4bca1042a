#pragma once
// Holds a service type's log lines until its changes are on disk, so that the log never
// reports a change the tables do not hold (a process that dies mid-way leaves a log that ends
// with the last service type written). A large service type writes a line per resident: the
// first few MiB of lines lie end to end in memory, the rest in a file of the session's
// private directory, which goes when the log does.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/line_log.h"
#include "core/status.h"
#include "platform/file_system.h"

namespace kelmora::billing {

class HeldLog final : public LineLog {
  public:
    // `spillPath`: the file for the lines beyond what memory holds ("" keeps them all there).
    HeldLog(LineLog& target, platform::FileSystem& fs, std::string spillPath,
            std::size_t memoryBytes = std::size_t{4} << 20);
    ~HeldLog() override;
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

    bool write(const std::string& message) override;
    // Hands the held lines to the target, in the order written, and holds none afterwards.
    // Fails, naming the file, when the lines put aside cannot be read back.
    Status release();

  private:
    struct Chunk {
        std::string text;                 // the lines end to end
        std::vector<std::uint32_t> ends;  // where each line ends in `text`
    };
    void keep(std::vector<Chunk>& chunks, const std::string& message);
    bool spill(const std::string& message);
    void emit(const std::vector<Chunk>& chunks);

    LineLog& target_;
    platform::FileSystem& fs_;
    std::string spillPath_;
    std::size_t memoryBytes_;
    std::size_t inMemory_ = 0;
    std::vector<Chunk> held_;  // the first lines
    // The lines after them, in the file: their lengths, and how far the file is written.
    std::unique_ptr<platform::File> spillFile_;
    std::vector<std::uint32_t> spilledLengths_;
    std::uint64_t spilled_ = 0;
    // Lines after a failed write to the file stay in memory, after the spilled ones.
    bool spillFailed_ = false;
    std::vector<Chunk> afterSpill_;
};

}  // namespace kelmora::billing
