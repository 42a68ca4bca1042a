/*
 * Maps errno values to SystemError kinds and kinds to German texts for the user. germanSystemError
 * joins the two steps and keeps the number where an errno value has no kind of its own.
 * germanDirectoryError differs only for ENOENT. Kinds such as NameNotPossible, ShareNotFound or
 * DriveNotReady get no errno value here and are reached only by their text.
 */
#include "platform/system_error.h"

#include <cerrno>

namespace kelmora::platform {

std::string germanText(SystemError kind) {
    switch (kind) {
        case SystemError::FileNotFound:
            return "Datei nicht gefunden";
        case SystemError::DirectoryNotFound:
            return "Verzeichnis nicht gefunden";
        case SystemError::NoPermission:
            return "keine Berechtigung";
        case SystemError::InUse:
            return "Datei wird von einem anderen Programm benutzt";
        case SystemError::DiskFull:
            return "kein Platz mehr auf dem Datenträger";
        case SystemError::WriteProtected:
            return "Datenträger ist schreibgeschützt";
        case SystemError::DeviceError:
            return "Ein-/Ausgabefehler des Datenträgers";
        case SystemError::IsADirectory:
            return "ist ein Verzeichnis, keine Datei";
        case SystemError::NotADirectory:
            return "ein Teil des Pfades ist kein Verzeichnis";
        case SystemError::TooManyOpenFiles:
            return "zu viele geöffnete Dateien";
        case SystemError::NameTooLong:
            return "der Pfad ist zu lang";
        case SystemError::AlreadyExists:
            return "dort liegt schon eine Datei gleichen Namens";
        case SystemError::DirectoryNotEmpty:
            return "Verzeichnis ist nicht leer";
        case SystemError::OtherDrive:
            return "Quelle und Ziel liegen auf verschiedenen Datenträgern";
        case SystemError::FileTooLarge:
            return "Datei zu groß";
        case SystemError::NameNotPossible:
            return "der Name ist unter Windows nicht möglich";
        case SystemError::NetworkPathNotFound:
            return "der Netzwerkpfad wurde nicht gefunden";
        case SystemError::ShareNotFound:
            return "die Freigabe wurde nicht gefunden";
        case SystemError::DriveNotReady:
            return "das Laufwerk ist nicht bereit";
        case SystemError::NetworkInterrupted:
            return "die Netzwerkverbindung ist unterbrochen";
        case SystemError::Other:
            // Other falls out to the generic text below. Listing every enumerator without a
            // default lets a compiler warn when a kind is added without words.
            break;
    }
    return "Systemfehler";
}

SystemError systemErrorOfErrno(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return SystemError::FileNotFound;
        case EACCES:
        // EACCES and EPERM both become NoPermission, so the user sees one text for either refusal.
        case EPERM:
            return SystemError::NoPermission;
        case ENOSPC:
#ifdef EDQUOT
        // EDQUOT, a used-up quota, is not defined on every system, hence the guard. It reads the
        // same as a full disk.
        case EDQUOT:
#endif
            return SystemError::DiskFull;
        case EROFS:
            return SystemError::WriteProtected;
        case EBUSY:
#ifdef ETXTBSY
        case ETXTBSY:
#endif
        // EAGAIN counts as the file being in use, alongside EBUSY and ETXTBSY (a running
        // executable).
        case EAGAIN:
            return SystemError::InUse;
        case EIO:
            return SystemError::DeviceError;
        case EISDIR:
            return SystemError::IsADirectory;
        case ENOTDIR:
            return SystemError::NotADirectory;
        case EMFILE:
        case ENFILE:
            return SystemError::TooManyOpenFiles;
        case ENAMETOOLONG:
            return SystemError::NameTooLong;
        case EEXIST:
            return SystemError::AlreadyExists;
        case ENOTEMPTY:
            return SystemError::DirectoryNotEmpty;
        case EXDEV:
            return SystemError::OtherDrive;
        case EFBIG:
            return SystemError::FileTooLarge;
        default:
            return SystemError::Other;
    }
}

std::string germanSystemError(int errnoValue) {
    const SystemError kind = systemErrorOfErrno(errnoValue);
    // An unlisted value n reads "Systemfehler n" rather than germanText's bare "Systemfehler", so
    // the number stays visible.
    if (kind == SystemError::Other) return "Systemfehler " + std::to_string(errnoValue);
    return germanText(kind);
}

std::string germanDirectoryError(int errnoValue) {
    // Every value but ENOENT reads exactly as in germanSystemError.
    return errnoValue == ENOENT ? germanText(SystemError::DirectoryNotFound)
                                : germanSystemError(errnoValue);
}

}  // namespace kelmora::platform
