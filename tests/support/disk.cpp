/*
 * Creates the local file system on the first call and returns that same one on every later call.
 */
#include "support/disk.h"

namespace kelmora::test {

platform::FileSystem& disk() {
    static const auto local = platform::makeLocalFileSystem();
    return *local;
}

}  // namespace kelmora::test
