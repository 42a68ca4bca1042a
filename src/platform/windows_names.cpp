#include "platform/windows_names.h"

#include "core/text_case.h"

namespace kelmora::platform {

namespace {

bool isDeviceName(const std::string& name) {
    // The part before the first dot, without trailing blanks, names the device: "nul .txt".
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    const std::string lower = lowerCase(stem);
    if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul" || lower == "conin$" ||
        lower == "conout$")
        return true;
    const bool port = lower.starts_with("com") || lower.starts_with("lpt");
    if (port && lower.size() == 4) return lower[3] >= '0' && lower[3] <= '9';
    // COM and LPT with a superscript digit (¹ ² ³, UTF-8) are devices too.
    if (port && lower.size() == 5)
        return lower[3] == '\xC2' &&
               (lower[4] == '\xB9' || lower[4] == '\xB2' || lower[4] == '\xB3');
    return false;
}

}  // namespace

std::string windowsNameProblem(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return {};
    if (isDeviceName(name))
        return "\"" + name +
               "\" ist unter Windows ein Gerätename und kann keine Datei und kein "
               "Verzeichnis bezeichnen";
    if (name.back() == '.' || name.back() == ' ')
        return "\"" + name +
               "\" endet mit einem Punkt oder Leerzeichen, das Windows "
               "abschneiden würde";
    return {};
}

std::string windowsPathProblem(const std::string& path) {
    std::size_t from = 0;
    // A drive ("C:") or a share ("\\server\share") is not a name of ours to judge.
    if (path.size() >= 2 && path[1] == ':') from = 2;
    for (std::size_t at = from; at <= path.size();) {
        const std::size_t end = path.find_first_of("/\\", at);
        const std::string part = path.substr(at, end == std::string::npos ? end : end - at);
        if (std::string why = windowsNameProblem(part); !why.empty()) return why;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

}  // namespace kelmora::platform
