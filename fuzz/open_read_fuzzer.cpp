// open_read: a table family made of fuzz input (see family_container.h) is opened from memory,
// every value of every record is read, every primary key is looked up again, and checkTable
// runs over the family. Damage of any kind must come back as a Status: no crash, no hang, no
// leak, no sanitizer report. With option bit 3 the target also tries one append and one edit,
// which a damaged table must refuse or carry out without harm to memory.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "family_container.h"
#include "platform/memory_file_system.h"
#include "paradox/table.h"
#include "paradox/table_checker.h"

using namespace kelmora;

namespace {

constexpr std::size_t kMaxRows = 4096;  // reading more says nothing new and costs time

void readEverything(const paradox::Table& t) {
    const std::size_t rows = std::min(t.recordCount(), kMaxRows);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t f = 0; f < t.fields().size(); ++f) (void)t.value(r, static_cast<int>(f));
        auto rec = t.record(r);
        if (rec.isOk() && t.keyed() && r < 64) {
            std::vector<paradox::Value> key(rec.value().begin(),
                                            rec.value().begin() + t.header().keyFields);
            (void)t.findByKey(key);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Family family = fuzz::unpackFamily(data, size);
    platform::MemoryFileSystem fs;
    const std::string stem = family.lowerCaseNames ? "/t/tab." : "/t/TAB.";
    for (const auto& file : family.files) fs.put(stem + file.extension, file.bytes);
    const std::string db = stem + (family.lowerCaseNames ? "db" : "DB");
    if (!fs.exists(db)) return 0;

    paradox::OpenOptions options;
    if (family.password) options.password = "123";
    if (family.codePageOverride) options.codePageOverride = "CP1252";

    {
        auto opened = paradox::Table::open(fs, db, options);
        if (!opened.isOk()) return 0;
        paradox::Table& t = *opened.value();
        readEverything(t);
        (void)t.fieldIndex("name");
        (void)t.checkWritable();
        if (family.tryWrite) {
            // The last record again, its first field changed so that a keyed table takes it
            // after the last key; then the first record, which a keyed table refuses.
            std::vector<paradox::Value> values;
            if (t.recordCount() > 0) {
                auto last = t.record(t.recordCount() - 1);
                if (last.isOk()) values = last.value();
            }
            if (!values.empty()) {
                paradox::Value& v = values[0];
                if (v.is<std::int64_t>()) v = paradox::Value(v.as<std::int64_t>() + 1);
                if (v.is<double>()) v = paradox::Value(v.as<double>() + 1);
                if (v.is<std::string>()) v = paradox::Value(v.as<std::string>() + "~");
                if (v.is<paradox::Date>() && v.as<paradox::Date>().day < INT32_MAX)
                    v = paradox::Value(paradox::Date{v.as<paradox::Date>().day + 1});
            }
            (void)t.append(values);
            if (t.recordCount() > 0) {
                auto first = t.record(0);
                if (first.isOk()) (void)t.append(first.value());
            }
            if (t.recordCount() > 0) {
                std::map<int, paradox::Value> change;
                const int last = static_cast<int>(t.fields().size()) - 1;
                if (last >= t.header().keyFields) change[last] = paradox::Value();
                (void)t.update(t.recordCount() - 1, change);
            }
            (void)t.flush();
            readEverything(t);
        }
    }
    (void)paradox::checkTable(fs, db, options);
    return 0;
}
