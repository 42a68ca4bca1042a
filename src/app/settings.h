#pragma once
// The program's settings, read from "Kelmora.ini" in the program directory when it exists:
//   TablePassword=...   the password the suite's tables are protected with
// Unknown keys are ignored. The table password is never logged or shown.

#include <string>

#include "core/result.h"
#include "platform/file_system.h"

namespace kelmora::app {

struct Settings {
    std::string tablePassword;
};

// Defaults where the file or a key is missing; an unreadable file is an error.
Result<Settings> loadSettings(platform::FileSystem& fs, const std::string& programDir);

}  // namespace kelmora::app
