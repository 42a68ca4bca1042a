#pragma once
// The print of a client's conversion log: the whole file at the moment of printing, one
// printed line per line of the file (wrapped where it is wider than the page), under a title
// that names the program area chosen on the first page. Both areas write into the one file,
// so the print holds every run for the client.

#include <string>
#include <vector>

#include "app/environment.h"
#include "core/feedback.h"
#include "reports/report_model.h"

namespace kelmora::reports {

// "Umstellung PS in PG (KMV.curo/KMV.velbo)" or "Umstellung Abrechnungsschema (KMV.velbo)".
std::string protocolName(app::ProgramArea::Kind area);

// The lines of the file `fileName` in `dir` (the name matched without regard to letter case),
// read as the log writer writes them (Windows-1252) and split at line feeds. No file: no
// lines. A file that cannot be read: no lines, and a warning.
std::vector<std::string> readLogLines(platform::FileSystem& fs, const std::string& dir,
                                      const std::string& fileName, Feedback& feedback);

// A report of plain lines under a title: page header `title`, the lines as one growing text
// (wrapped where wider than the page), page footer "Seite" and the page number. `list`: the
// lines are a list with headings (the Prüfliste, the preview; see FlowText::headings).
Report buildTextReport(const std::string& title, std::vector<std::string> lines, bool list = false);

// The report: page header "Ereignisprotokoll " and `protocolName`, the lines of the log file
// `fileName` in `dir` as one growing text, page footer "Seite" and the page number. It has
// one page even without lines.
Report buildProtocolPrint(platform::FileSystem& fs, const std::string& protocolName,
                          const std::string& dir, const std::string& fileName, Feedback& feedback);
// The same for the client's conversion log in the program directory, under the area's name.
Report buildProtocolPrint(platform::FileSystem& fs, const std::string& programDir,
                          const std::string& client, app::ProgramArea::Kind area,
                          Feedback& feedback);

}  // namespace kelmora::reports
