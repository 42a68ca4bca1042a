/*
 * Each message becomes a line of client number, clock time and text, goes to the feedback, then is
 * appended in Windows-1252 to the client's log, which is opened again for every line; failed lines
 * are counted and reported once by finish(), which the destructor also calls.
 */
#include "app/conversion_log.h"

#include "app/environment.h"
#include "core/windows1252.h"
#include "paradox/table_family.h"
#include "platform/file_system.h"
#include "platform/local_time.h"

namespace kelmora::app {

std::string localTimestamp() {
    return platform::localTimeText("%d.%m.%Y %H:%M:%S");
}

const std::string& ConversionLog::separator() {
    static const std::string line(90, '=');
    return line;
}

ConversionLog::ConversionLog(platform::FileSystem& fs, std::string programDir,
                             std::string clientNumber, Feedback& feedback, Clock clock)
    : programDir_(std::move(programDir)),
      client_(std::move(clientNumber)),
      feedback_(feedback),
      clock_(clock ? std::move(clock) : Clock(localTimestamp)),
      fs_(fs) {}

std::string ConversionLog::filePath() const {
    const std::string name = client_ + "_Kelmora.log";
    std::string dir = withSeparator(programDir_);
    // The separator withSeparator added is dropped for the case-insensitive lookup, whose existing
    // file wins over the plain name.
    dir.pop_back();
    auto found = paradox::findFileIgnoringCase(fs_, dir, name);
    if (found.isOk() && !found.value().empty()) return found.value();
    return withSeparator(programDir_) + name;
}

std::string ConversionLog::lineFor(const std::string& message) const {
    // A single space and the separator line are written bare, as blank and divider lines, without
    // client or time.
    if (message == " " || message == separator()) return message;
    return client_ + " | " + clock_() + " | " + message;
}

bool ConversionLog::write(const std::string& message) {
    if (message.empty()) return false;
    const std::string line = lineFor(message);
    feedback_.logLineWritten(line);
    const std::string path = filePath();
    // Whether the file was there decides the open mode and whether a first failure is reported as
    // failing to create it.
    const bool existed = fs_.exists(path) || fs_.isDirectory(path);
    std::string bytes = toWindows1252(line) + "\n";
    // One write per line, at the end of the file; the file is closed when the call returns.
    auto append = [&]() -> Status {
        KELMORA_ASSIGN_OR_RETURN(auto file, fs_.open(path, existed ? platform::OpenMode::ReadWrite
                                                                   : platform::OpenMode::Create));
        KELMORA_ASSIGN_OR_RETURN(const std::uint64_t size, file->size());
        if (checkTail_ && size > 0) {
            std::uint8_t last = 0;
            KELMORA_RETURN_IF_ERROR(file->readAt(size - 1, std::span(&last, 1)));
            // When the last byte is not a line feed, as after a cut-off line, one is put ahead of
            // the new line in the same write.
            if (last != '\n') bytes.insert(bytes.begin(), '\n');
        }
        return file->writeAt(
            size, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    const bool ok = append().isOk();
    // After a success the file ends in a line feed, so the tail is only looked at again after a
    // failure.
    checkTail_ = !ok;
    // Only the first failure sets failedToCreate_.
    if (!ok && failedLines_++ == 0) failedToCreate_ = !existed;
    lost_ = lost_ || !ok;
    return ok;
}

void ConversionLog::finish() {
    if (failedLines_ == 0) return;
    const std::string lines =
        failedLines_ == 1 ? "Eine Zeile konnte" : std::to_string(failedLines_) + " Zeilen konnten";
    feedback_.message(
        Severity::Error,
        std::string(failedToCreate_
                        ? "Fehler beim Anlegen der Log-Datei. Protokollführung nicht möglich!"
                        : "Fehler beim Schreiben der Log-Datei. Protokollführung nicht möglich!") +
            "\n" + lines + " nicht in " + filePath() + " geschrieben werden.");
    // Reset so the destructor does not repeat the message; lost_ stays set.
    failedLines_ = 0;
}

ConversionLog::~ConversionLog() {
    finish();
}

}  // namespace kelmora::app
