// A process that dies between any two writes leaves every table readable, with the record
// being posted (or, with combined writes, each record of the batch being flushed) either
// there whole or absent. The fault-injecting file system stops carrying
// out writes at the n-th one; the test replays a sequence of appends and edits for every n
// and reads the table back from disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "paradox/table.h"
#include "paradox/table_creator.h"
#include "platform/fault_file_system.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

namespace fs = std::filesystem;

struct Step {
    bool isEdit;
    int key;
    std::string name;
    std::string memo;
};

std::vector<Step> sequence() {
    std::vector<Step> steps;
    for (int i = 0; i < 24; ++i) {
        // Keys out of order, so that blocks split in the middle of the chain.
        const int key = (i * 7) % 24 + 1;
        std::string memo = i % 3 == 0   ? std::string(3000 + i, 'L')
                           : i % 3 == 1 ? std::string(40 + i, 'k')
                                        : "";
        steps.push_back({false, key, "Name " + std::to_string(key), memo});
    }
    for (int key : {3, 9, 17, 24})
        steps.push_back({true, key, "Neu " + std::to_string(key), std::string(500, 'e')});
    return steps;
}

void createFixture(const std::string& path) {
    CreateOptions o;
    o.blockSizeKiB = 1;
    o.keyFields = 1;
    o.sortName = "ascii";
    o.sortCode = 0;
    o.secondary = {{{1}, "", false}};
    ASSERT_TRUE(createTable(test::disk(), path,
                            {{"Nr", FieldType::Long, 0},
                             {"Name", FieldType::Alpha, 60},
                             {"Text", FieldType::Memo, 12},
                             {"Lfd", FieldType::AutoInc, 0}},
                            o)
                    .isOk());
    // Some records before the sequence, so that it works on a table with history.
    auto t = Table::open(test::disk(), path, {}).value();
    for (int k = 100; k < 120; ++k)
        ASSERT_TRUE(
            t->append({Value(k), Value("Alt " + std::to_string(k)), Value(std::string(k, 'a'))})
                .isOk());
}

// Runs the sequence until a write fails; returns how many steps are surely on disk. With
// `batch` > 0 the writes are combined and flushed after every `batch` steps.
std::size_t replay(platform::FileSystem& fsys, const std::string& path,
                   const std::vector<Step>& steps, std::size_t batch) {
    auto opened = Table::open(fsys, path, {});
    if (!opened.isOk()) return 0;
    auto& t = *opened.value();
    if (batch > 0 && !t.combineWrites(true).isOk()) return 0;
    std::size_t durable = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& s = steps[i];
        if (s.isEdit) {
            auto row = t.findByKey({Value(s.key)});
            if (!row.isOk() || !row.value()) return durable;
            if (!t.update(*row.value(), {{1, Value(s.name)}, {2, Value(s.memo)}}).isOk())
                return durable;
        } else if (!t.append({Value(s.key), Value(s.name), Value(s.memo)}).isOk()) {
            return durable;
        }
        const bool flushNow = batch == 0 || (i + 1) % batch == 0 || i + 1 == steps.size();
        if (flushNow) {
            if (!t.flush().isOk()) return durable;
            durable = i + 1;
        }
    }
    return durable;
}

using Record = std::pair<std::string, std::string>;  // name, memo

class CrashSafety : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CrashSafety, EveryInterruptedWriteLeavesAReadableTable) {
    const std::size_t batch = GetParam();
    const auto steps = sequence();
    long totalWrites = 0;
    {
        test::TempDir dir;
        const std::string path = dir.file("PFLEGE.DB");
        createFixture(path);
        platform::FaultFileSystem counting(test::disk(), -1);
        ASSERT_EQ(replay(counting, path, steps, batch), steps.size());
        totalWrites = counting.writes();
    }
    ASSERT_GT(totalWrites, batch == 0 ? 50 : 10);

    for (long n = 1; n <= totalWrites; ++n) {
        SCOPED_TRACE("process stopped at write " + std::to_string(n));
        test::TempDir dir;
        const std::string path = dir.file("PFLEGE.DB");
        createFixture(path);
        platform::FaultFileSystem faulty(test::disk(), n);
        const std::size_t durable = replay(faulty, path, steps, batch);
        ASSERT_LT(durable, steps.size());

        // What the disk holds now must open and read completely.
        auto opened = Table::open(test::disk(), path, {});
        ASSERT_TRUE(opened.isOk()) << opened.status().message();
        const Table& t = *opened.value();
        std::map<std::int64_t, Record> stored;
        for (std::size_t row = 0; row < t.recordCount(); ++row) {
            auto rec = t.record(row);
            ASSERT_TRUE(rec.isOk()) << rec.status().message();
            const auto& v = rec.value();
            const std::string memo = v[2].isNull() ? "" : v[2].as<std::string>();
            ASSERT_TRUE(
                stored.emplace(v[0].as<std::int64_t>(), Record(v[1].as<std::string>(), memo))
                    .second)
                << "duplicate key";
        }
        // Each record shows the state after the durable steps or after one of the steps of the
        // interrupted batch: whole or absent, never torn, never lost once flushed.
        const std::size_t pendingEnd =
            std::min(steps.size(), durable + std::max<std::size_t>(batch, 1));
        std::map<int, std::set<std::optional<Record>>> allowed;
        std::map<int, Record> state;
        for (std::size_t i = 0; i <= pendingEnd; ++i) {
            if (i >= durable)
                for (const auto& s : steps) {
                    auto it = state.find(s.key);
                    allowed[s.key].insert(it == state.end() ? std::nullopt
                                                            : std::optional<Record>(it->second));
                }
            if (i < pendingEnd) state[steps[i].key] = {steps[i].name, steps[i].memo};
        }
        for (const auto& [key, states] : allowed) {
            auto it = stored.find(key);
            const std::optional<Record> found =
                it == stored.end() ? std::nullopt : std::optional<Record>(it->second);
            EXPECT_TRUE(states.count(found))
                << "key " << key << (found ? " holds \"" + found->first + "\"" : " is missing");
        }
        for (int k = 100; k < 120; ++k)
            EXPECT_TRUE(stored.count(k)) << "old record " << k << " lost";
    }
}

// 0: every change written through at once; 5: combined writes flushed every five changes.
INSTANTIATE_TEST_SUITE_P(WriteModes, CrashSafety, ::testing::Values(std::size_t{0}, std::size_t{5}),
                         [](const ::testing::TestParamInfo<std::size_t>& mode) {
                             return mode.param == 0 ? std::string("WrittenThrough")
                                                    : "CombinedInBatchesOf5";
                         });

}  // namespace
}  // namespace kelmora::paradox
