#pragma once
// A fresh directory under the system's temporary path, removed with everything in it.

#include <string>

#include "platform/path.h"

namespace kelmora::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // A path inside, formed as the program forms paths (the platform's separator), so that
    // expected messages and the program's agree.
    std::string file(const std::string& name) const {
        return platform::joinPath(path_, platform::nativeSeparators(name));
    }
    // Copies every file of the sample table `relative` (DB, PX, MB, X*, Y*) into this dir and
    // returns the path of the copy of the .DB.
    std::string copySample(const std::string& relative) const;

  private:
    std::string path_;
};

// The real tables of other programs (../shared/paradox-samples, or where the environment
// variable KELMORA_SAMPLES_DIR points), and whether they are there.
std::string samplesDir();
bool samplesPresent();
std::string samplePath(const std::string& relative);

}  // namespace kelmora::test

// A test that reads the sample tables is skipped, with the reason, where they are absent (a
// clone without ../shared): everything else still runs.
#define KELMORA_REQUIRE_SAMPLES()                                                        \
    do {                                                                                 \
        if (!::kelmora::test::samplesPresent())                                          \
            GTEST_SKIP() << "Beispieltabellen fehlen (" << ::kelmora::test::samplesDir() \
                         << "): übersprungen";                                           \
    } while (false)

namespace kelmora::test {}  // namespace kelmora::test
