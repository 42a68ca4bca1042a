// Benchmarks of the data layer and the care-level overview (not tests):
//  1. A filter "BNR=n" and a locate on a table of N records cost about what their matches
//     cost: the same query on tables of 10,000 and 100,000 records, after the first query
//     (which builds the value map once per open table).
//  2. Loading the resident overview of a client with 10,000 residents and 30,000 stays.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/care_overview.h"
#include "bench_disk.h"
#include "data/session.h"
#include "data/suite_tables.h"
#include "paradox/table.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kelmora::paradox::Value;

namespace {

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Prints "what: message" to stderr and ends the process with exit code 1 on any failed status, so
// each benchmark step either succeeds or stops the whole program.
void must(const kelmora::Status& s, const char* what) {
    if (!s.isOk()) {
        std::fprintf(stderr, "%s: %s\n", what, s.message().c_str());
        std::exit(1);
    }
}

// Creates the table from the suite layout found under `name`, passing an empty string as the last
// argument to createSuiteTable.
void createTable(const std::string& dir, const char* name) {
    must(kelmora::data::createSuiteTable(benchDisk(), dir, *kelmora::data::findSuiteLayout(name),
                                         ""),
         name);
}

// A failed open goes through must, which exits, so the value is only taken from a successful
// result.
std::unique_ptr<kelmora::paradox::Table> open(const std::string& dir, const char* name) {
    auto t = kelmora::paradox::Table::open(benchDisk(), dir + "/" + name, {});
    if (!t.isOk()) must(t.status(), name);
    return std::move(t).value();
}

// Appends `records` records whose BNR cycles through from .. from+residents-1, so each resident
// gets records/residents of them. For example, records 10000, residents 2500 and from 1 give BNR
// 1..2500 four times each, with record 2501 getting BNR 2. PSTUFE runs "0".."3", VON is 1 January
// of a year from 2010 to 2016, and BIS is 31.12.3000.
void fill(kelmora::paradox::Table& t, int records, int residents, int from) {
    const int bnr = t.fieldIndex("BNR"), von = t.fieldIndex("VON"), bis = t.fieldIndex("BIS"),
              ps = t.fieldIndex("PSTUFE");
    for (int i = 0; i < records; ++i) {
        std::vector<Value> v(t.fields().size());
        v[static_cast<std::size_t>(bnr)] = Value(from + i % residents);
        v[static_cast<std::size_t>(ps)] = Value(std::to_string(i % 4));
        v[static_cast<std::size_t>(von)] =
            Value(kelmora::paradox::Date{kelmora::dayNumber(2010 + i % 7, 1, 1)});
        v[static_cast<std::size_t>(bis)] =
            Value(kelmora::paradox::Date{kelmora::dayNumber(3000, 12, 31)});
        must(t.append(v).status(), "append");
    }
}

void filterScaling(const std::string& root) {
    std::printf("filter BNR=n and locate, 4 matches per resident\n");
    for (int records : {10000, 100000}) {
        const std::string dir = root + "/f" + std::to_string(records);
        fs::create_directories(dir);
        // The table handle is destroyed at the end of this block, before the session opens the
        // same file through its own cursor.
        createTable(dir, "GP_PSTUFEN.DB");
        {
            auto t = open(dir, "GP_PSTUFEN.DB");
            // Uses records/4 residents, so every BNR has exactly four records.
            fill(*t, records, records / 4, 1);
        }
        auto session = kelmora::data::Session::start({root + "/tmp", dir, ""}, benchDisk()).value();
        auto c = session->open(dir, "GP_PSTUFEN.DB").value();
        auto t0 = Clock::now();
        must(c->setFilter("BNR=1"), "filter");
        c->setFiltered(true);
        const double first = since(t0);
        const int queries = 2000;
        t0 = Clock::now();
        std::size_t matches = 0;
        for (int q = 0; q < queries; ++q) {
            // The term q*7 % (records/4) is taken before the +1, so BNR stays in 1..records/4;
            // with 10000 records and q = 400, 2800 % 2500 + 1 gives BNR 301. Every VON lies in
            // 2010..2016 and every BIS in 3000, so the date terms keep all four records of that
            // BNR.
            must(c->setFilter("BNR=" + std::to_string(1 + q * 7 % (records / 4)) +
                              " and VON<='01.01.2017' AND BIS>='01.01.2017'"),
                 "filter");
            for (c->first(); !c->eof(); c->next()) ++matches;
        }
        const double filterPer = since(t0) / queries;
        // Filtering is switched off so that locate searches the whole table rather than the last
        // filtered set.
        c->setFiltered(false);
        t0 = Clock::now();
        int found = 0;
        for (int q = 0; q < queries; ++q)
            found += c->locate("BNR", Value(1 + q * 13 % (records / 4))).value();
        const double locatePer = since(t0) / queries;
        std::printf(
            "  %7d records: first filter (builds the map) %.1f ms; then per filter %.1f us "
            "(%zu matches in all), per locate %.1f us (%d found)\n",
            records, first * 1e3, filterPer * 1e6, matches, locatePer * 1e6, found);
    }
}

// Writes a client with five tables (stations, two resident masters, stays, care levels) under
// root/suite/9999 and times only CareOverview::load on it.
void overviewLoad(const std::string& root) {
    const std::string program = root + "/suite";
    const std::string client = program + "/9999";
    fs::create_directories(client);
    for (const char* t : {"GP_BTRStamm.DB", "GP_BTRSTAMM2.DB", "GP_PSTUFEN.DB", "GP_STATIONEN.DB",
                          "GP_EAZeiten.DB"})
        createTable(client, t);
    const int residents = 10000;
    {
        auto st = open(client, "GP_STATIONEN.DB");
        // Writes twelve stations with KBZ "WB0" to "WB11"; resident STATION values 1 + r % 12 span
        // 1..12.
        for (int s = 0; s < 12; ++s) {
            std::vector<Value> v(st->fields().size());
            v[static_cast<std::size_t>(st->fieldIndex("KBZ"))] = Value("WB" + std::to_string(s));
            must(st->append(v).status(), "station");
        }
        auto m = open(client, "GP_BTRStamm.DB");
        auto m2 = open(client, "GP_BTRSTAMM2.DB");
        auto stays = open(client, "GP_EAZeiten.DB");
        for (int r = 1; r <= residents; ++r) {
            std::vector<Value> v(m->fields().size());
            // Writes a value into the resident row at the index of field name f.
            auto set = [&](const char* f, Value x) {
                v[static_cast<std::size_t>(m->fieldIndex(f))] = std::move(x);
            };
            set("BNR", Value(1000 + r));
            set("KBZ", Value("B" + std::to_string(r)));
            set("Name", Value("Name" + std::to_string(r)));
            set("STATION", Value(1 + r % 12));
            set("AKTIV", Value(r % 10 != 0));
            set("EDAT", Value(kelmora::paradox::Date{kelmora::dayNumber(2015, 1, 1)}));
            must(m->append(v).status(), "resident");
            std::vector<Value> w(m2->fields().size());
            w[static_cast<std::size_t>(m2->fieldIndex("BNR"))] = Value(r);
            // Check2 is true for every third resident.
            w[static_cast<std::size_t>(m2->fieldIndex("Check2"))] = Value(r % 3 == 0);
            must(m2->append(w).status(), "resident2");
            // Each resident gets two stays, 2005 to 2008 and 2009 to 2012, both ended before the
            // key date 01.01.2017.
            for (int s = 0; s < 2; ++s) {
                std::vector<Value> x(stays->fields().size());
                x[static_cast<std::size_t>(stays->fieldIndex("BNR"))] = Value(r);
                x[static_cast<std::size_t>(stays->fieldIndex("EDAT"))] =
                    Value(kelmora::paradox::Date{kelmora::dayNumber(2005 + 4 * s, 1, 1)});
                x[static_cast<std::size_t>(stays->fieldIndex("ADAT"))] =
                    Value(kelmora::paradox::Date{kelmora::dayNumber(2008 + 4 * s, 1, 1)});
                must(stays->append(x).status(), "stay");
            }
        }
        auto levels = open(client, "GP_PSTUFEN.DB");
        // Gives 2 * residents care-level records over BNR 1..residents, two per resident.
        fill(*levels, 2 * residents, residents, 1);
    }
    // The session's program directory is root/suite, and the client is its 9999 subdirectory.
    auto session = kelmora::data::Session::start({root + "/tmp", program, ""}, benchDisk()).value();
    kelmora::app::CareOverview conversion(*session, client, "01.01.2017");
    const auto t0 = Clock::now();
    must(conversion.load(), "overview");
    std::printf("resident overview: %d residents, %d stays: loaded %zu rows in %.0f ms\n",
                residents, 3 * residents, conversion.table().recordCount(), since(t0) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root =
        argc > 1 ? argv[1] : (fs::temp_directory_path() / "kelmora-data-bench").string();
    // The root, including a directory given as argv[1], is removed with all its contents before
    // the run and again at the end.
    fs::remove_all(root);
    fs::create_directories(root);
    filterScaling(root);
    overviewLoad(root);
    fs::remove_all(root);
    return 0;
}
