#pragma once
// The disk the benchmarks work on: one for the whole program, as a front end makes one.

#include "platform/file_system.h"

inline kelmora::platform::FileSystem& benchDisk() {
    static const auto local = kelmora::platform::makeLocalFileSystem();
    return *local;
}
