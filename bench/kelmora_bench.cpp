// Throughput of the Paradox engine on a large table: a level-7 table with 4 KiB blocks, keyed
// on an AutoInc field, with a few Alpha, Number and Date fields. In one run it measures
//   (a) the engine's full read: open, then decode every field of every record,
//   (b) pxlib reading the same file: every record with PX_get_record, every field decoded,
//   (c) appending records through the engine (Table::append),
//   (d) the engine's full read of the result,
// and prints the ratios (a)/(b), target <= 1.0, and (c)/(3 x (d)), target < 1.0.
//
// The starting table is written in bulk (records encoded with the field codec, packed into
// blocks with DataFile::writePacked, the .PX built with IndexTree::build), because appending a
// million records one by one is not what is measured here.
//
// Usage: kelmora_bench [--records N] [--appends N] [--dir DIR] [--keep] [--no-pxlib]
// (--no-pxlib skips (b), for profiling the engine alone.)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <paradox.h>
}

#include "bench_disk.h"
#include "paradox/data_file.h"
#include "paradox/field_codec.h"
#include "paradox/index_tree.h"
#include "paradox/table.h"
#include "paradox/table_creator.h"

namespace px = kelmora::paradox;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Being [[noreturn]], it can end any branch, including ones that would otherwise need to return a
// value.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "kelmora_bench: %s\n", what.c_str());
    std::exit(1);
}

void check(const kelmora::Status& s, const char* what) {
    if (!s.isOk()) fail(std::string(what) + ": " + s.message());
}

// The generator indexes these with % 10, % 10 and % 6, matching their lengths.
const char* const kSurnames[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber",
                                 "Meyer",  "Wagner",  "Becker",    "Schulz",  "Hoffmann"};
const char* const kForenames[] = {"Anna",  "Bernd", "Clara", "Dieter", "Eva",
                                  "Frank", "Greta", "Hans",  "Ilse",   "Jürgen"};
const char* const kCities[] = {"Köln", "Bonn", "Essen", "Dortmund", "Düsseldorf", "Aachen"};

// The values of record n; the AutoInc key is left blank for the engine to number.
std::vector<px::Value> recordValues(std::uint64_t n) {
    // The unsigned multiply wraps modulo 2^64. Each field below takes a different bit range of h,
    // so the fields vary with n in different patterns.
    const std::uint64_t h = (n + 1) * 0x9E3779B97F4A7C15ull;
    std::vector<px::Value> v;
    v.emplace_back();  // Id (+)
    // Appending n makes every surname unique.
    v.emplace_back(std::string(kSurnames[n % 10]) + " " + std::to_string(n));
    v.emplace_back(kForenames[(h >> 8) % 10]);
    v.emplace_back(kCities[(h >> 16) % 6]);
    // Every seventh record, starting with n = 0, gets a blank Balance, which tests blank handling
    // in both readers.
    if (n % 7 == 0)
        v.emplace_back();  // some blank numbers
    else
        v.emplace_back(
            static_cast<double>(static_cast<std::int64_t>((h >> 20) % 2000000) - 1000000) / 100.0);
    // Rate takes quarter steps from 0 to 2499.75.
    v.emplace_back(static_cast<double>((h >> 24) % 10000) / 4.0);
    // Born runs from 1 January 1920 over 30000 days, and Admitted from 1 January 2000 over 9000
    // days.
    v.emplace_back(
        px::Date{px::dayNumber(1920, 1, 1) + static_cast<std::int32_t>((h >> 32) % 30000)});
    v.emplace_back(
        px::Date{px::dayNumber(2000, 1, 1) + static_cast<std::int32_t>((h >> 40) % 9000)});
    return v;
}

// Creates an empty table and reloads it to get the record size, field offsets and code page. It
// then encodes every record into its own zero-filled buffer, writes them all in packed blocks, and
// builds the primary index from the written data file.
void createBulk(const std::string& db, std::size_t count) {
    auto& fsys = benchDisk();
    std::vector<px::FieldSpec> fields;
    // The order here must match the order of values in recordValues, because value i is encoded
    // with header.fields[i].
    const std::pair<const char*, const char*> defs[] = {
        {"Id", "+"},      {"Surname", "A30"}, {"Forename", "A20"}, {"City", "A25"},
        {"Balance", "N"}, {"Rate", "N"},      {"Born", "D"},       {"Admitted", "D"}};
    for (const auto& [name, type] : defs) {
        auto f = px::parseFieldSpec(name, type);
        if (!f.isOk()) fail(f.status().message());
        fields.push_back(f.value());
    }
    px::CreateOptions options;
    options.level = 7;
    options.blockSizeKiB = 4;
    // Makes Id the single key field, so there is a .PX to build below.
    options.keyFields = 1;
    check(px::createTable(fsys, db, fields, options), "create");

    auto empty = px::DataFile::load(fsys, db);
    if (!empty.isOk()) fail(empty.status().message());
    px::Header header = empty.value()->header();
    auto cp = kelmora::CodePage::open(px::codePageNameFor(header));
    if (!cp.isOk()) fail(cp.status().message());
    std::vector<std::vector<std::uint8_t>> records(count);
    for (std::size_t n = 0; n < count; ++n) {
        auto values = recordValues(n);
        // Replaces the blank AutoInc with n+1, so keys run from 1 to count.
        values[0] = px::Value(static_cast<std::int64_t>(n + 1));
        records[n].assign(static_cast<std::size_t>(header.recordSize), 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const px::FieldDef& f = header.fields[i];
            check(px::encodeField(f, values[i], *cp.value(), records[n].data() + f.offset),
                  "encode");
        }
    }
    // The header stored with the packed records has autoInc equal to the highest key written.
    header.autoInc = static_cast<std::uint32_t>(count);
    check(px::DataFile::writePacked(fsys, db, header, records), "write records");
    // Frees the count × recordSize bytes of encoded records before the data file is loaded again
    // for the index build.
    records.clear();
    records.shrink_to_fit();

    // Replaces the trailing ".DB" with ".PX", for example "BENCH.DB" becomes "BENCH.PX"; main
    // always passes a path ending in ".DB".
    const std::string pxPath = db.substr(0, db.size() - 3) + ".PX";
    auto data = px::DataFile::load(fsys, db);
    if (!data.isOk()) fail(data.status().message());
    auto pxHeader = px::IndexTree::readHeader(fsys, pxPath);
    if (!pxHeader.isOk()) fail(pxHeader.status().message());
    // The index is built from the data file as reloaded from disk, not from the buffers just
    // written.
    auto tree = px::IndexTree::build(pxHeader.value(), pxPath, *data.value());
    if (!tree.isOk()) fail(tree.status().message());
    check(tree.value()->writeWhole(fsys), "write primary index");
}

// Both readers fill this. main requires equal records and values, and the sum keeps every decoded
// value in use.
struct ReadResult {
    std::size_t records = 0;
    std::size_t values = 0;  // non-blank values
    double sum = 0;          // of numbers, dates and text lengths, so nothing is skipped
};

// Decodes every field of every row through Table::value. Blank values are skipped, strings add
// their length and dates add their day number.
ReadResult engineFullRead(const std::string& db) {
    auto opened = px::Table::open(benchDisk(), db, {});
    if (!opened.isOk()) fail(opened.status().message());
    const px::Table& t = *opened.value();
    ReadResult r;
    r.records = t.recordCount();
    const int nf = static_cast<int>(t.fields().size());
    for (std::size_t row = 0; row < r.records; ++row) {
        for (int f = 0; f < nf; ++f) {
            auto v = t.value(row, f);
            if (!v.isOk()) fail(v.status().message());
            const px::Value& value = v.value();
            if (value.isNull()) continue;
            ++r.values;
            if (value.is<std::string>())
                r.sum += static_cast<double>(value.as<std::string>().size());
            else if (value.is<std::int64_t>())
                r.sum += static_cast<double>(value.as<std::int64_t>());
            else if (value.is<double>())
                r.sum += value.as<double>();
            else if (value.is<px::Date>())
                r.sum += value.as<px::Date>().day;
        }
    }
    return r;
}

// Reads each raw record into buf and walks its fields by px_flen. Only alpha, AutoInc, long, date
// and number fields are decoded.
ReadResult pxlibFullRead(const std::string& db) {
    FILE* fp = std::fopen(db.c_str(), "rb");
    if (!fp) fail("cannot open " + db);
    pxdoc_t* doc = PX_new();
    if (!doc || PX_open_fp(doc, fp) < 0) fail("pxlib cannot open " + db);
    ReadResult r;
    r.records = static_cast<std::size_t>(PX_get_num_records(doc));
    const int nf = PX_get_num_fields(doc);
    pxfield_t* fields = PX_get_fields(doc);
    std::vector<char> buf(static_cast<std::size_t>(PX_get_recordsize(doc)));
    for (int row = 0; row < static_cast<int>(r.records); ++row) {
        if (!PX_get_record(doc, row, buf.data()))
            fail("pxlib cannot read record " + std::to_string(row));
        char* p = buf.data();
        for (int i = 0; i < nf; ++i) {
            const pxfield_t& f = fields[i];
            switch (f.px_ftype) {
                case pxfAlpha: {
                    char* s = nullptr;
                    // Counts only a positive result that returned a string; that string is
                    // allocated by pxlib and released through the document's own free.
                    if (PX_get_data_alpha(doc, p, f.px_flen, &s) > 0 && s) {
                        ++r.values;
                        r.sum += static_cast<double>(std::strlen(s));
                        doc->free(doc, s);
                    }
                    break;
                }
                case pxfAutoInc:
                case pxfLong:
                // AutoInc, long and date fields are all 4 bytes, so one long decoder serves all
                // three.
                case pxfDate: {
                    long v = 0;
                    // PX_get_data_long tests 8 bytes for blank on LP64: judge by the 4.
                    if (PX_get_data_long(doc, p, 4, &v) > 0 && (p[0] || p[1] || p[2] || p[3])) {
                        ++r.values;
                        r.sum += static_cast<double>(v);
                    }
                    break;
                }
                case pxfNumber: {
                    double v = 0;
                    // Number fields are read as 8-byte doubles.
                    if (PX_get_data_double(doc, p, 8, &v) > 0) {
                        ++r.values;
                        r.sum += v;
                    }
                    break;
                }
                default:
                    break;
            }
            // p advances for every field, including skipped types, so it always points at the next
            // field's bytes.
            p += f.px_flen;
        }
    }
    // The document was opened on fp, so it is deleted before the file is closed.
    PX_delete(doc);
    std::fclose(fp);
    return r;
}

// Builds all values before starting the clock, so only Table::append is timed. `from` continues
// the record numbering after the bulk records, and Id is left blank for the engine.
double appendRecords(const std::string& db, std::size_t from, std::size_t count) {
    auto opened = px::Table::open(benchDisk(), db, {});
    if (!opened.isOk()) fail(opened.status().message());
    px::Table& t = *opened.value();
    std::vector<std::vector<px::Value>> values;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) values.push_back(recordValues(from + i));
    const auto start = Clock::now();
    for (const auto& v : values) {
        auto row = t.append(v);
        if (!row.isOk()) fail("append: " + row.status().message());
    }
    return secondsSince(start);
}

void printRead(const char* label, double seconds, const ReadResult& r) {
    std::printf("%-44s %9.3f s  (%zu records, %zu values, %.1f ns/value)\n", label, seconds,
                r.records, r.values,
                r.values ? seconds * 1e9 / static_cast<double>(r.values) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t records = 1000000, appends = 100000;
    std::string dir;
    bool keep = false, withPxlib = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--records" && i + 1 < argc)
            records = std::stoul(argv[++i]);
        else if (a == "--appends" && i + 1 < argc)
            appends = std::stoul(argv[++i]);
        else if (a == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (a == "--keep")
            keep = true;
        else if (a == "--no-pxlib")
            withPxlib = false;
        else
            fail(
                "usage: kelmora_bench [--records N] [--appends N] [--dir DIR] [--keep] "
                "[--no-pxlib]");
    }
    bool madeDir = false;
    if (dir.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "kelmora-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates a unique directory; madeDir marks that
        // only such a directory is later removed whole.
        if (!mkdtemp(tmpl.data())) fail("cannot create a temporary directory");
        dir = tmpl;
        madeDir = true;
    }
    const std::string db = (fs::path(dir) / "BENCH.DB").string();
    // Deletes leftover BENCH files in the directory, so createTable starts from nothing.
    for (const char* ext : {".DB", ".PX"}) fs::remove(fs::path(dir) / (std::string("BENCH") + ext));

    std::printf("kelmora_bench: %zu records, %zu appends, in %s\n", records, appends, dir.c_str());
    auto start = Clock::now();
    createBulk(db, records);
    std::printf("%-44s %9.3f s  (%.1f MB)\n", "generate (bulk, not measured)", secondsSince(start),
                static_cast<double>(fs::file_size(db)) / 1e6);

    start = Clock::now();
    const ReadResult ours = engineFullRead(db);
    const double oursRead = secondsSince(start);
    printRead("(a) engine: open + decode every field", oursRead, ours);

    double pxlibRead = 0;
    if (withPxlib) {
        start = Clock::now();
        const ReadResult theirs = pxlibFullRead(db);
        pxlibRead = secondsSince(start);
        printRead("(b) pxlib: PX_get_record + decode every field", pxlibRead, theirs);
        if (theirs.records != ours.records || theirs.values != ours.values)
            fail("pxlib and the engine read different numbers of records or values");
    }

    // Passing `records` as the first n gives the appended records new values following the bulk
    // ones.
    const double appendTime = appendRecords(db, records, appends);
    std::printf("%-44s %9.3f s  (%.1f us/record)\n", "(c) engine: Table::append", appendTime,
                appendTime * 1e6 / static_cast<double>(appends ? appends : 1));

    start = Clock::now();
    const ReadResult after = engineFullRead(db);
    const double afterRead = secondsSince(start);
    printRead("(d) engine: full read of the result", afterRead, after);
    // The appended rows must all be counted: for example, 1000000 bulk plus 100000 appends must
    // read back as 1100000.
    if (after.records != records + appends) fail("the result has the wrong number of records");

    if (withPxlib)
        std::printf("\nratio (a)/(b)      ours/pxlib read        %6.3f  (target <= 1.0)  %s\n",
                    oursRead / pxlibRead, oursRead / pxlibRead <= 1.0 ? "ok" : "MISSED");
    // Compares the append time with three full reads of the result; for example, 3 s of appends
    // against 2 s per read gives 3 / 6 = 0.5, which meets the target.
    const double appendRatio = appendTime / (3 * afterRead);
    std::printf("ratio (c)/(3x(d))  append/3 full reads    %6.3f  (target <  1.0)  %s\n",
                appendRatio, appendRatio < 1.0 ? "ok" : "MISSED");

    // With --keep the BENCH files, and any temporary directory, stay on disk.
    if (!keep) {
        if (madeDir)
            fs::remove_all(dir);
        else
            for (const char* ext : {".DB", ".PX"})
                fs::remove(fs::path(dir) / (std::string("BENCH") + ext));
    }
    return 0;
}
