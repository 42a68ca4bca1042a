#include "platform/file_system.h"

#include <cerrno>

namespace kelmora::platform {

Result<std::vector<std::uint8_t>> FileSystem::readAll(const std::string& path) {
    KELMORA_ASSIGN_OR_RETURN(auto file, open(path, OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(auto size, file->size());
    std::vector<std::uint8_t> bytes(size);
    KELMORA_RETURN_IF_ERROR(file->readAt(0, bytes));
    return bytes;
}

std::string germanSystemError(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return "Datei nicht gefunden";
        case EACCES:
        case EPERM:
            return "keine Berechtigung";
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return "kein Platz mehr auf dem Datenträger";
        case EROFS:
            return "Datenträger ist schreibgeschützt";
        case EBUSY:
#ifdef ETXTBSY
        case ETXTBSY:
#endif
        case EAGAIN:
            return "Datei wird von einem anderen Programm benutzt";
        case EIO:
            return "Ein-/Ausgabefehler des Datenträgers";
        case EISDIR:
            return "ist ein Verzeichnis, keine Datei";
        case ENOTDIR:
            return "ein Teil des Pfades ist kein Verzeichnis";
        case EMFILE:
        case ENFILE:
            return "zu viele geöffnete Dateien";
        case ENAMETOOLONG:
            return "Dateiname zu lang";
        case EEXIST:
            return "Datei ist schon vorhanden";
        case ENOTEMPTY:
            return "Verzeichnis ist nicht leer";
        case EXDEV:
            return "Quelle und Ziel liegen auf verschiedenen Datenträgern";
        case EFBIG:
            return "Datei zu groß";
        default:
            return "Systemfehler " + std::to_string(errnoValue);
    }
}

Status syncFile(FileSystem& fs, File* open, const std::string& path) {
    if (open) return open->sync();
    KELMORA_ASSIGN_OR_RETURN(auto file, fs.open(path, OpenMode::ReadWrite));
    return file->sync();
}

}  // namespace kelmora::platform
