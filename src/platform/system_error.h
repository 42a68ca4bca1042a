#pragma once
// What a failed call of the operating system means, in German words for the user: one kind
// per meaning, one text per kind, whichever system reported it (errno on POSIX, the error
// codes of the Windows API), so that the same trouble reads the same everywhere.

#include <string>

namespace kelmora::platform {

enum class SystemError {
    FileNotFound,
    DirectoryNotFound,
    NoPermission,
    InUse,
    DiskFull,
    WriteProtected,
    DeviceError,
    IsADirectory,
    NotADirectory,
    TooManyOpenFiles,
    NameTooLong,
    AlreadyExists,
    DirectoryNotEmpty,
    OtherDrive,
    FileTooLarge,
    NameNotPossible,
    NetworkPathNotFound,
    ShareNotFound,
    DriveNotReady,
    NetworkInterrupted,
    Other,
};

// The words for a kind ("kein Platz mehr auf dem Datenträger"); Other has none of its own.
std::string germanText(SystemError kind);

// The kind of an errno value.
SystemError systemErrorOfErrno(int errnoValue);

// The words for an errno value; values without words of their own read "Systemfehler <n>".
std::string germanSystemError(int errnoValue);

// The same for a directory that is looked for: a missing one is named as a directory.
std::string germanDirectoryError(int errnoValue);

}  // namespace kelmora::platform
