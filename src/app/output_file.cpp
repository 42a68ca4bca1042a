#include "app/output_file.h"

#include <filesystem>
#include <fstream>

#include "paradox/table_family.h"
#include "platform/utf8_path.h"

namespace kelmora::app {

Status checkPdfTarget(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target = utf8Path(path);
    if (paradox::isTableFamilyFileName(utf8Text(target.filename())))
        return Status::invalidArgument(path +
                                       " ist eine Datei einer Paradox-Tabelle und wird nicht mit "
                                       "einem Bericht überschrieben.");
    std::error_code ec;
    // A folder that is not there is a typing slip, not a failure of the work.
    const fs::path folder = fs::absolute(target, ec).parent_path();
    if (!ec && !folder.empty() && !fs::is_directory(folder, ec))
        return Status::invalidArgument("Das Verzeichnis " + utf8Text(folder) + " für " + path +
                                       " gibt es nicht; der Bericht wird nicht gespeichert.");
    const auto status = fs::status(target, ec);
    if (ec || status.type() == fs::file_type::not_found) return Status::ok();
    if (status.type() != fs::file_type::regular)
        return Status::invalidArgument(path +
                                       " ist keine Datei; der Bericht wird dort nicht "
                                       "gespeichert.");
    char head[5] = {};
    std::ifstream in(target, std::ios::binary);
    in.read(head, sizeof head);
    if (in.gcount() != 5 || std::string(head, 5) != "%PDF-")
        return Status::invalidArgument(path +
                                       " gibt es schon und ist keine PDF-Datei; sie wird nicht "
                                       "überschrieben. Bitte einen anderen Dateinamen wählen.");
    return Status::ok();
}

}  // namespace kelmora::app
