#pragma once
// Names Windows does not keep as they are written: device names (CON, NUL, COM1, ...), which
// open a device instead of a file, with or without an extension, and names ending in a dot or
// a blank, which Windows silently cuts off (so that "A.DB." would write "A.DB"). The suite's
// data lives on Windows, so such a name is refused everywhere, with a German reason.

#include <string>

namespace kelmora::platform {

// Why one file or directory name cannot be used on Windows; empty when it can.
std::string windowsNameProblem(const std::string& name);
// The same for every part of a path (after its drive or share); the first problem found.
std::string windowsPathProblem(const std::string& path);

}  // namespace kelmora::platform
