/*
 * Allocates a zeroed buffer from a source chosen at compile time: new[] under AddressSanitizer,
 * VirtualAlloc on Windows, an anonymous private mmap elsewhere. reset returns it through the
 * matching call. A size of zero takes nothing, so data() stays null and reset has nothing to do.
 */
#include "platform/page_memory.h"

#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define KELMORA_PAGES_FROM_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELMORA_PAGES_FROM_ALLOCATOR 1
#endif
#endif

#if defined(KELMORA_PAGES_FROM_ALLOCATOR)
#include <cstring>
#elif defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace kelmora::platform {

PageMemory::PageMemory(std::size_t bytes) : size_(bytes) {
    if (bytes == 0) return;
#if defined(KELMORA_PAGES_FROM_ALLOCATOR)
    data_ = new std::uint8_t[bytes];
    // new[] leaves the bytes unset, while fresh anonymous pages from mmap and VirtualAlloc already
    // read zero, so only this branch clears them.
    std::memset(data_, 0, bytes);
#elif defined(_WIN32)
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(p);
#else
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(p);
#endif
}

PageMemory& PageMemory::operator=(PageMemory&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void PageMemory::reset() {
    if (!data_) return;
#if defined(KELMORA_PAGES_FROM_ALLOCATOR)
    delete[] data_;
#elif defined(_WIN32)
    VirtualFree(data_, 0, MEM_RELEASE);
#else
    munmap(data_, size_);
#endif
    data_ = nullptr;
    size_ = 0;
}

}  // namespace kelmora::platform
