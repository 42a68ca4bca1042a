// The log lines a service type holds until its changes are on disk: handed on in the order
// written, whether they waited in memory or in the file beside it.

#include "billing/held_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fault_file_system.h"
#include "support/disk.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace kelmora::billing {
namespace {

std::vector<std::string> sampleLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i)
        lines.push_back(i % 97 == 0 ? std::string()
                                    : "Umstellung \"ANW\" auf \"PG_ANW\" ist erfolgt für: (" +
                                          std::to_string(i) + ") Bewohner " + std::to_string(i));
    lines.push_back(std::string((std::size_t{1} << 20) + 17, 'x'));  // longer than a chunk
    lines.push_back("danach");
    return lines;
}

TEST(HeldLog, HandsOnEveryLineInOrderAndLeavesNoFile) {
    test::TempDir dir;
    const std::string spill = dir.file("Zeilen.tmp");
    test::Recorder target;
    {
        HeldLog held(target, test::disk(), spill, 1000);
        for (int round = 0; round < 2; ++round) {
            const auto lines = sampleLines();
            for (const auto& line : lines) held.write(line);
            EXPECT_TRUE(target.lines.empty());
            EXPECT_TRUE(std::filesystem::exists(spill));
            ASSERT_TRUE(held.release().isOk());
            EXPECT_EQ(target.lines, lines);
            target.lines.clear();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(spill));
}

TEST(HeldLog, KeepsTheLinesInMemoryWhenTheFileRefusesThem) {
    test::TempDir dir;
    test::Recorder target;
    platform::FaultFileSystem full(test::disk(), 3, platform::FaultFileSystem::Fault::DiskFull);
    HeldLog held(target, full, dir.file("Zeilen.tmp"), 1000);
    const auto lines = sampleLines();
    for (const auto& line : lines) held.write(line);
    ASSERT_TRUE(held.release().isOk());
    EXPECT_EQ(target.lines, lines);
}

TEST(HeldLog, SaysSoWhenTheLinesPutAsideCannotBeRead) {
    test::TempDir dir;
    const std::string spill = dir.file("Zeilen.tmp");
    test::Recorder target;
    HeldLog held(target, test::disk(), spill, 1000);
    const auto lines = sampleLines();
    for (const auto& line : lines) held.write(line);
    // Cut short behind its back (where the system lets us: Windows does not while it is open).
    std::error_code cut;
    std::filesystem::resize_file(spill, 10, cut);
    if (cut) GTEST_SKIP() << "die offene Datei lässt sich hier nicht kürzen: " << cut.message();
    const Status released = held.release();
    ASSERT_FALSE(released.isOk());
    EXPECT_NE(released.message().find("Protokollzeilen"), std::string::npos) << released.message();
    EXPECT_NE(released.message().find("Zeilen.tmp"), std::string::npos) << released.message();
    ASSERT_FALSE(target.lines.empty());
    EXPECT_EQ(target.lines.front(), lines.front());
}

}  // namespace
}  // namespace kelmora::billing
