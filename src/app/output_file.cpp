/*
 * Decides whether a report may be written as a PDF at a path, checking in order: a table-family
 * file name is refused, a missing parent directory is refused, an absent path is accepted,
 * something present that is not a file is refused, and an existing file is accepted only if its
 * first five bytes are "%PDF-".
 */
#include "app/output_file.h"

#include "paradox/table_family.h"
#include "platform/path.h"
#include "platform/process.h"

namespace kelmora::app {

Status checkPdfTarget(platform::FileSystem& fs, const std::string& path) {
    // Only the base name is tested, so such a name is refused in any directory.
    if (paradox::isTableFamilyFileName(platform::baseName(path)))
        return Status::invalidArgument(path +
                                       " ist eine Datei einer Paradox-Tabelle und wird nicht mit "
                                       "einem Bericht überschrieben.");
    // A folder that is not there is a typing slip, not a failure of the work.
    const std::string folder = platform::parentDirectory(platform::absolutePath(path));
    if (!folder.empty() && !fs.isDirectory(folder))
        return Status::invalidArgument("Das Verzeichnis " + folder + " für " + path +
                                       " gibt es nicht; der Bericht wird nicht gespeichert.");
    if (!fs.isPresent(path)) return Status::ok();
    // Present but not existing means something other than a file is there, such as a directory.
    if (!fs.exists(path))
        return Status::invalidArgument(path +
                                       " ist keine Datei; der Bericht wird dort nicht "
                                       "gespeichert.");
    std::uint8_t head[5] = {};
    auto file = fs.open(path, platform::OpenMode::Read);
    // If the file cannot be opened or its first five bytes cannot be read, it is refused like any
    // other file that is not a PDF.
    if (!file.isOk() || !file.value()->readAt(0, head).isOk() ||
        std::string(reinterpret_cast<const char*>(head), 5) != "%PDF-")
        return Status::invalidArgument(path +
                                       " gibt es schon und ist keine PDF-Datei; sie wird nicht "
                                       "überschrieben. Bitte einen anderen Dateinamen wählen.");
    return Status::ok();
}

}  // namespace kelmora::app
