#include "data/table_needs.h"

namespace kelmora::data {

Status checkTableNeeds(Session& session, const std::string& dir,
                       const std::vector<TableNeed>& needs) {
    for (const auto& need : needs) {
        if (!session.exists(dir, need.file)) {
            if (need.optional) continue;
            return Status::notFound("Die Tabelle " + need.file + " fehlt im Verzeichnis " + dir +
                                    ".");
        }
        KELMORA_ASSIGN_OR_RETURN(auto cursor, session.open(dir, need.file));
        for (const auto& field : need.fields)
            if (cursor->fieldIndex(field) < 0)
                return Status::notFound("Der Tabelle " + cursor->fileName() + " in " + dir +
                                        " fehlt das Feld " + field + ".");
        if (need.written) KELMORA_RETURN_IF_ERROR(cursor->checkWritable());
    }
    return Status::ok();
}

}  // namespace kelmora::data
