#pragma once
// How kelmora-cli hands out a preview: its lines on stdout, or with --pdf as a report.

#include <ostream>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/file_system.h"

namespace kelmora::cli {

// Prints the lines, or with `pdfFile` writes them as a report under `title` (a target that is
// not a PDF is refused). Returns the exit code: 1 when the preview failed, 2 for a bad target.
int emitPreview(platform::FileSystem& fs, const Result<std::vector<std::string>>& lines,
                const std::string& title, const std::string& pdfFile, std::ostream& out,
                std::ostream& err);

}  // namespace kelmora::cli
