/*
 * Recognizes the file names that make up a table family and gathers one table's family from its
 * directory without regard to letter case. findTableFamily lists the directory once, in sorted
 * order, and refuses a stem whose files occur in several spellings. It then takes the .PX and .MB
 * and pairs each .X index with the .Y of the same suffix, making up a .Y path where none exists.
 * pathFor derives paths for missing members in the case style of the .DB. findFileIgnoringCase
 * looks up a single name by exact match first, then by a case-insensitive scan.
 */
#include "paradox/table_family.h"
#include "platform/path.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/text_case.h"
#include "platform/path.h"

namespace kelmora::paradox {
namespace {

// Expects an extension that is already lower-cased: three characters, 'x' or 'y', then either two
// hex digits or 'g' and one hex digit. So "x0a", "y1f" and "xg3" pass, while "x1", "xgg" and "X0A"
// do not.
bool isIndexExtension(const std::string& ext) {
    return ext.size() == 3 && (ext[0] == 'x' || ext[0] == 'y') &&
           ((std::isxdigit(static_cast<unsigned char>(ext[1])) &&
             std::isxdigit(static_cast<unsigned char>(ext[2]))) ||
            (ext[1] == 'g' && std::isxdigit(static_cast<unsigned char>(ext[2]))));
}

}  // namespace

bool isTableFamilyFileName(const std::string& name) {
    const auto d = name.find_last_of('.');
    // A dot at position 0 means the name is only an extension, such as ".db", and that counts as
    // no family file.
    if (d == std::string::npos || d == 0) return false;
    const std::string ext = lowerCase(name.substr(d + 1));
    // Because the extension is lower-cased first, "T.DB", "t.db" and "T.Db" all match.
    return ext == "db" || ext == "px" || ext == "mb" || isIndexExtension(ext);
}

bool isTableFileName(const std::string& path) {
    const std::string name = platform::baseName(path);
    // The name must be longer than the three characters of ".db", so a bare ".DB" is rejected
    // while "A.db" is accepted. Only the base name is tested, so a directory called "x.db" higher
    // up the path does not count.
    return name.size() > 3 && lowerCase(name.substr(name.size() - 3)) == ".db";
}

// Only the first character of the .DB's extension decides the case: "kunde.db" with "PX" gives
// "kunde.px", and "Kunde.Db" gives "Kunde.PX". Without a dot, the whole path is the stem and the
// extension is upper-cased.
std::string TableFamily::pathFor(const std::string& extension) const {
    auto dot = db.find_last_of('.');
    std::string stem = db.substr(0, dot);
    const bool lowerExtension = dot != std::string::npos && db.size() > dot + 1 &&
                                std::islower(static_cast<unsigned char>(db[dot + 1]));
    std::string ext = extension;
    for (char& c : ext)
        c = static_cast<char>(lowerExtension ? std::tolower(static_cast<unsigned char>(c))
                                             : std::toupper(static_cast<unsigned char>(c)));
    return stem + "." + ext;
}

Result<std::string> findFileIgnoringCase(platform::FileSystem& fs, const std::string& dir,
                                         const std::string& name) {
    // The exact spelling is tried first, so the common case needs no listing. After that, entries
    // are compared lower-cased and the first match in listing order wins. An empty string, not an
    // error, reports absence.
    if (fs.exists(platform::pathIn(dir, name))) return platform::pathIn(dir, name);
    // A listing that fails is returned as this call's error.
    KELMORA_ASSIGN_OR_RETURN(auto names, fs.list(dir));
    const std::string want = lowerCase(name);
    for (const auto& n : names)
        if (lowerCase(n) == want) return platform::pathIn(dir, n);
    return std::string();
}

Result<TableFamily> findTableFamily(platform::FileSystem& fs, const std::string& dbPath) {
    const std::string dir = platform::parentDirectory(dbPath);
    const std::string file = platform::baseName(dbPath);
    TableFamily fam;
    fam.db = dbPath;
    const auto dot = file.find_last_of('.');
    // Stems are compared lower-cased, so "KUNDE.PX" and "kunde.x01" join "Kunde.db", while fam.db
    // keeps dbPath exactly as given.
    const std::string stem = lowerCase(file.substr(0, dot));
    KELMORA_ASSIGN_OR_RETURN(auto names, fs.list(dir));
    // Sorting makes both the spellings named in the error and the order of fam.secondary
    // independent of the order in which the file system lists entries.
    std::sort(names.begin(), names.end());
    // Two files of the family whose names differ only in letter case (GP_PSTUFEN.DB and
    // gp_pstufen.db) would mix two tables: which one is meant cannot be told, so neither is
    // used.
    std::map<std::string, std::vector<std::string>> spellings;
    // Groups the family's files by their lower-cased full name; any group holding two or more
    // entries is a clash.
    for (const auto& n : names) {
        const auto d = n.find_last_of('.');
        if (d != std::string::npos && lowerCase(n.substr(0, d)) == stem)
            spellings[lowerCase(n)].push_back(n);
    }
    for (const auto& [lower, found] : spellings)
        if (found.size() > 1) {
            std::string list;
            for (const auto& f : found) list += (list.empty() ? "" : ", ") + f;
            return Status::invalidArgument(
                "In " + dir + " liegen Dateien derselben Tabelle in mehreren Schreibweisen vor (" +
                list +
                "). Welche gemeint ist, lässt sich nicht sagen: bitte die überzählige "
                "Datei entfernen oder umbenennen.");
        }
    std::vector<std::pair<std::string, std::string>> xs;  // lower-case ext, name
    std::vector<std::pair<std::string, std::string>> ys;
    for (const auto& n : names) {
        const auto d = n.find_last_of('.');
        if (d == std::string::npos || lowerCase(n.substr(0, d)) != stem) continue;
        const std::string ext = lowerCase(n.substr(d + 1));
        // Clashes were refused above, so at most one entry per lower-cased name reaches this
        // point, and px and mb are each set at most once.
        if (ext == "px") fam.px = platform::pathIn(dir, n);
        if (ext == "mb") fam.mb = platform::pathIn(dir, n);
        // Only the part after the x or y is kept for pairing, e.g. "0a" for T.X0A, so an X file
        // and a Y file match whatever their case.
        if (!isIndexExtension(ext)) continue;
        (ext[0] == 'x' ? xs : ys).push_back({ext.substr(1), platform::pathIn(dir, n)});
    }
    // Each .X yields exactly one pair; a .Y without a matching .X is not used.
    for (const auto& [suffix, xPath] : xs) {
        IndexPair pair{xPath, ""};
        for (const auto& [ySuffix, yPath] : ys)
            if (ySuffix == suffix) pair.y = yPath;
        if (pair.y.empty()) {
            // Name the missing tree like its data file, so a rebuild can create it.
            std::string y = xPath;
            // Flips the first letter of the extension and keeps its case: "T.X0A" gets "T.Y0A",
            // and "t.x0a" gets "t.y0a".
            auto pos = y.find_last_of('.') + 1;
            y[pos] = y[pos] == 'X' ? 'Y' : 'y';
            pair.y = y;
        }
        fam.secondary.push_back(pair);
    }
    return fam;
}

}  // namespace kelmora::paradox
