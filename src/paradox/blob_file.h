#pragma once
// The .MB file beside a table: memo and blob values too long for their field's leader.
// Reading follows a record's 10-byte pointer; writing always appends new blocks at the end
// of the file (never reusing space listed as free), so a blob already referenced is never
// touched and a crash can only leave unreferenced space behind.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "paradox/field_codec.h"
#include "paradox/value.h"
#include "platform/file_system.h"

namespace kelmora::paradox {

class BlobFile {
  public:
    // key: the table's encryption key (0 = plain); the whole .MB is encrypted with it.
    static Result<std::unique_ptr<BlobFile>> open(platform::FileSystem& fs, const std::string& path,
                                                  std::uint32_t key);
    // Writes the empty blob file a new table with blob fields needs.
    static Status create(platform::FileSystem& fs, const std::string& path, std::uint32_t key);

    const std::string& displayName() const { return name_; }
    std::uint64_t size() const { return size_; }
    // The blob a pointer names; its length must match what the .MB says.
    Result<Bytes> read(const BlobPointer& ptr) const;
    // Stores a new blob and returns the pointer to put into the record.
    Result<BlobPointer> write(const Bytes& data);
    // Opens the .MB for writing now (before the table changes), so that a read-only .MB
    // refuses the write up front.
    Status openForWrite();
    // Makes what was written durable (through the open file, if any).
    Status sync() { return platform::syncFile(*fs_, file_.get(), path_); }

  private:
    BlobFile() = default;
    Result<std::vector<std::uint8_t>> readRange(std::uint64_t offset, std::size_t length) const;
    Status writeRange(std::uint64_t offset, std::vector<std::uint8_t> plain);
    Result<std::uint16_t> nextModNumber();

    std::string name_;
    std::unique_ptr<platform::File> file_;
    platform::FileSystem* fs_ = nullptr;
    std::string path_;
    bool writable_ = false;
    std::uint32_t key_ = 0;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> head_;  // the decrypted first 4 KiB block
    // A suballocated block this session created, reused for further small blobs.
    std::uint64_t subBlock_ = 0;
    int subNextUnit_ = 0;
    int subNextEntry_ = -1;
};

}  // namespace kelmora::paradox
