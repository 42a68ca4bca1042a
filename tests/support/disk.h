#pragma once
// The real disk, for tests that need no double of it: one for the whole test program, as a
// front end makes one for its whole run.

#include "platform/file_system.h"

namespace kelmora::test {

platform::FileSystem& disk();

}  // namespace kelmora::test
