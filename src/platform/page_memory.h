#pragma once
// Memory taken from the operating system in whole pages and given back to it as soon as it is
// freed: for the large buffers of a table, whose memory must not linger in the allocator once
// a table is let go of (a run that reads a 60 MB table and releases it must not go on to hold
// those 60 MB). Pages that are never touched take no memory. Under AddressSanitizer the memory
// comes from the allocator, so that its checks see the buffers' bounds.

#include <cstddef>
#include <cstdint>

namespace kelmora::platform {

class PageMemory {
  public:
    PageMemory() = default;
    // `bytes` bytes, zeroed; throws std::bad_alloc when the system has none left.
    explicit PageMemory(std::size_t bytes);
    ~PageMemory() { reset(); }
    PageMemory(PageMemory&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    PageMemory& operator=(PageMemory&& other) noexcept;
    PageMemory(const PageMemory&) = delete;
    PageMemory& operator=(const PageMemory&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    // Gives the memory back.
    void reset();

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kelmora::platform
