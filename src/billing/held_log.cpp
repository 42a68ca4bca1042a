/*
 * Buffers log lines and passes them to another LineLog, in the order written, when `release` is
 * called. Lines first go into in-memory chunks until `memoryBytes_` is reached. After that they
 * are appended to a spill file, and their lengths are recorded. If a write to the file fails, that
 * line and all later ones go to a second in-memory list. `release` replays the held lines, then
 * the spilled ones, then that list, and then resets all state. The destructor removes the spill
 * file if one was opened.
 */
#include "billing/held_log.h"

#include <algorithm>

namespace kelmora::billing {

namespace {

// 1 MiB is the reserve size of a chunk's text and the most `release` reads from the spill file in
// one call, unless a single line is longer.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

}  // namespace

HeldLog::HeldLog(LineLog& target, platform::FileSystem& fs, std::string spillPath,
                 std::size_t memoryBytes)
    : target_(target), fs_(fs), spillPath_(std::move(spillPath)), memoryBytes_(memoryBytes) {}

HeldLog::~HeldLog() {
    if (spillFile_) {
        spillFile_.reset();
        (void)fs_.remove(spillPath_);
    }
}

void HeldLog::keep(std::vector<Chunk>& chunks, const std::string& message) {
    // A new chunk starts when the line would push the current one past 1 MiB, and a longer line
    // gets a chunk sized to fit it. `ends` holds cumulative offsets, so lines "ab" and "cde" give
    // {2,5}.
    if (chunks.empty() || chunks.back().text.size() + message.size() > kChunkBytes) {
        chunks.emplace_back();
        chunks.back().text.reserve(std::max(kChunkBytes, message.size()));
    }
    Chunk& chunk = chunks.back();
    chunk.text += message;
    chunk.ends.push_back(static_cast<std::uint32_t>(chunk.text.size()));
}

bool HeldLog::spill(const std::string& message) {
    if (!spillFile_) {
        auto opened = fs_.open(spillPath_, platform::OpenMode::Create);
        if (!opened.isOk()) return false;
        spillFile_ = std::move(opened).value();
    }
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    // Writing at `spilled_` places the lines end to end in the order written, which `release`
    // depends on to cut them apart by length.
    if (!spillFile_->writeAt(spilled_, bytes).isOk()) return false;
    spilled_ += message.size();
    spilledLengths_.push_back(static_cast<std::uint32_t>(message.size()));
    return true;
}

bool HeldLog::write(const std::string& message) {
    // The budget is checked before adding, so `held_` can exceed `memoryBytes_` by one line. Once
    // a line has spilled, memory is not used again even under budget, which keeps the order.
    // `write` returns true in every branch.
    if (spillPath_.empty() || (inMemory_ < memoryBytes_ && spilledLengths_.empty())) {
        keep(held_, message);
        inMemory_ += message.size();
    } else if (spillFailed_ || !spill(message)) {
        // The file refused it: this line and the later ones wait in memory.
        spillFailed_ = true;
        keep(afterSpill_, message);
    }
    return true;
}

void HeldLog::emit(const std::vector<Chunk>& chunks) {
    std::string message;
    for (const Chunk& chunk : chunks) {
        std::size_t begin = 0;
        for (const std::uint32_t end : chunk.ends) {
            message.assign(chunk.text, begin, end - begin);
            target_.write(message);
            begin = end;
        }
    }
}

Status HeldLog::release() {
    emit(held_);
    Status status = Status::ok();
    if (!spilledLengths_.empty()) {
        // Read back a MiB at a time; a line longer than that is read whole.
        std::vector<std::uint8_t> buffer;
        std::uint64_t at = 0;
        std::size_t line = 0;
        while (line < spilledLengths_.size() && status.isOk()) {
            std::size_t lines = 0, bytes = 0;
            // A batch holds at least one line, then more while the total stays within 1 MiB. For
            // lengths of 600 KiB, 500 KiB and 2 MiB, this gives three reads of one line each.
            while (line + lines < spilledLengths_.size() &&
                   (lines == 0 || bytes + spilledLengths_[line + lines] <= kChunkBytes))
                bytes += spilledLengths_[line + lines++];
            buffer.resize(bytes);
            status = spillFile_->readAt(at, buffer);
            if (!status.isOk()) break;
            std::size_t begin = 0;
            for (std::size_t i = 0; i < lines; ++i) {
                const std::size_t length = spilledLengths_[line + i];
                target_.write(
                    std::string(reinterpret_cast<const char*>(buffer.data()) + begin, length));
                begin += length;
            }
            at += bytes;
            line += lines;
        }
    }
    // After a failed read, the lines kept after the spill are not emitted, and the reset below
    // clears them along with the rest.
    if (status.isOk()) emit(afterSpill_);
    held_.clear();
    afterSpill_.clear();
    spilledLengths_.clear();
    inMemory_ = 0;
    spilled_ = 0;
    spillFailed_ = false;
    if (!status.isOk())
        return status.withContext("Die zurückgestellten Protokollzeilen ließen sich nicht lesen");
    return status;
}

}  // namespace kelmora::billing
