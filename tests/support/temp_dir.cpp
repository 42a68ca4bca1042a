/*
 * Locates the sample tables, either through an environment variable or the built-in default.
 * TempDir creates a uniquely named directory and removes it, with everything in it, on
 * destruction. copySample() copies a whole family of table files into that directory.
 */
#include "support/temp_dir.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace kelmora::test {

// A set but empty variable falls back to the built-in path.
std::string samplesDir() {
    const char* elsewhere = std::getenv("KELMORA_SAMPLES_DIR");
    return elsewhere && *elsewhere ? std::string(elsewhere) : std::string(KELMORA_SAMPLES_DIR);
}

// The error_code turns a missing or inaccessible path into false instead of an exception.
bool samplesPresent() {
    std::error_code ec;
    return fs::is_directory(samplesDir(), ec);
}

std::string samplePath(const std::string& relative) {
    return samplesDir() + "/" + relative;
}

TempDir::TempDir() {
    // The clock as well as random_device: MinGW's random_device may give every process the
    // same numbers, and test processes run side by side.
    std::random_device rd;
    std::mt19937_64 mix(rd() ^
                        static_cast<std::uint64_t>(
                            std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    // create_directory returns false when the name already exists, so another number is tried.
    // Other errors throw.
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("kelmora-test-" + std::to_string(mix()));
        if (fs::create_directory(p)) {
            path_ = p.string();
            return;
        }
    }
}

// The error_code keeps the destructor from throwing. Anything that cannot be removed is left
// behind.
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Copies every file with the same case-sensitive stem, so "x/ORDERS.DB" also brings ORDERS.PX and
// ORDERS.MB. Names containing ".pxdump" are skipped.
std::string TempDir::copySample(const std::string& relative) const {
    const fs::path src = samplePath(relative);
    const std::string stem = src.stem().string();
    for (const auto& e : fs::directory_iterator(src.parent_path())) {
        const std::string name = e.path().filename().string();
        if (e.path().stem().string() != stem || name.find(".pxdump") != std::string::npos) continue;
        const fs::path dst = fs::path(path_) / name;
        fs::copy_file(e.path(), dst, fs::copy_options::overwrite_existing);
        // The copies are made owner-writable so the tests can change and delete copies of
        // read-only samples.
        fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_write);
    }
    return (fs::path(path_) / src.filename()).string();
}

}  // namespace kelmora::test
