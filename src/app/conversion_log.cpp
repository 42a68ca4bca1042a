#include "app/conversion_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "app/environment.h"
#include "core/local_time.h"
#include "core/windows1252.h"
#include "paradox/file_system.h"
#include "paradox/table_family.h"

namespace kelmora::app {

std::string localTimestamp() {
    return localTimeText("%d.%m.%Y %H:%M:%S");
}

const std::string& ConversionLog::separator() {
    static const std::string line(90, '=');
    return line;
}

ConversionLog::ConversionLog(std::string programDir, std::string clientNumber, Feedback& feedback,
                             Clock clock)
    : programDir_(std::move(programDir)),
      client_(std::move(clientNumber)),
      feedback_(feedback),
      clock_(clock ? std::move(clock) : Clock(localTimestamp)) {}

std::string ConversionLog::filePath() const {
    const std::string name = client_ + "_Kelmora.log";
    std::string dir = withSeparator(programDir_);
    dir.pop_back();
    auto found = paradox::findFileIgnoringCase(paradox::realFileSystem(), dir, name);
    if (found.isOk() && !found.value().empty()) return found.value();
    return withSeparator(programDir_) + name;
}

std::string ConversionLog::lineFor(const std::string& message) const {
    if (message == " " || message == separator()) return message;
    return client_ + " | " + clock_() + " | " + message;
}

bool ConversionLog::write(const std::string& message) {
    if (message.empty()) return false;
    const std::string line = lineFor(message);
    feedback_.logLineWritten(line);
    const std::string path = filePath();
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    const std::string bytes = toWindows1252(line) + "\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok) {
        ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ok = (::close(fd) == 0) && ok;
    }
    if (!ok) {
        feedback_.message(
            Severity::Error,
            existed ? "Fehler beim Schreiben der Log-Datei. Protokollführung nicht möglich!"
                    : "Fehler beim Anlegen der Log-Datei. Protokollführung nicht möglich!");
    }
    return ok;
}

}  // namespace kelmora::app
