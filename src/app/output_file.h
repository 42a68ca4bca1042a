#pragma once
// Where a report may be written as a PDF: a new file, or an existing PDF that is to be
// replaced. Anything else (a table of the suite, a log, a document that is not a PDF, a
// directory) is refused, so that a mistyped name cannot destroy data.

#include <string>

#include "core/status.h"
#include "platform/file_system.h"

namespace kelmora::app {

// Ok, or a German message naming the file and why it is not overwritten.
Status checkPdfTarget(platform::FileSystem& fs, const std::string& path);

}  // namespace kelmora::app
