/*
 * Dumps one table as CSV on stdout: a header row of field names, then one row per record, each
 * line ended by CRLF. The path is first resolved ignoring case, and the dump is refused while a
 * run holds the table. A value that cannot be read leaves its field empty and counts as a failure,
 * which makes the exit code 1.
 */
#include "cli/commands.h"
#include "paradox/table.h"
#include "paradox/value_text.h"

namespace kelmora::cli {
namespace {

// RFC 4180: quote fields that hold a comma, quote, CR or LF; double inner quotes.
std::string csvField(const std::string& s) {
    // A field with none of these characters comes back as it stands; a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

}  // namespace

int dumpTable(platform::FileSystem& fs, const std::string& path, const TableAccess& access,
              std::ostream& out, std::ostream& err) {
    paradox::OpenOptions options{access.password, access.codePageOverride};
    const std::string table = tablePathIgnoringCase(fs, path);
    // held lives until the function returns, so whatever the check stores in it stays alive for
    // the whole dump.
    std::shared_ptr<void> held;
    if (tableHeldByARun(fs, table, held, err)) return 1;
    auto opened = paradox::Table::open(fs, table, options);
    if (!opened.isOk()) {
        err << "Fehler: " << opened.status().message() << "\n";
        // A missing table gives exit code 2; any other failure to open gives 1.
        return opened.status().code() == Status::Code::NotFound ? 2 : 1;
    }
    const paradox::Table& t = *opened.value();
    const auto& fields = t.fields();
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        line += csvField(fields[i].name);
    }
    out << line << "\r\n";
    int failures = 0;
    for (std::size_t row = 0; row < t.recordCount(); ++row) {
        line.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) line += ',';
            auto v = t.value(row, static_cast<int>(i));
            if (!v.isOk()) {
                // Only the first 20 unreadable values are reported, but every one is counted. The
                // comma is already written, so the row keeps its column count.
                if (++failures <= 20) err << "Fehler: " << v.status().message() << "\n";
                continue;
            }
            line += csvField(paradox::dumpText(fields[i], v.value()));
        }
        out << line << "\r\n";
    }
    return failures ? 1 : 0;
}

}  // namespace kelmora::cli
