#pragma once
// A sample care-home suite for trying out, testing and demonstrating the conversions without
// a customer's data: the suite's marker files in the program directory and, per client, a
// client directory with all sixteen tables filled with German sample data. The data holds
// every case the conversions tell apart (see docs/demo-suite.md); the same seed always gives
// the same files, byte for byte.

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "platform/file_system.h"

namespace kelmora::demo {

constexpr std::uint64_t kDefaultDemoSeed = 2017;
// More residents would overflow the 65,535 blocks a table can have.
constexpr int kMaxDemoResidents = 200000;

struct DemoOptions {
    int residents = 120;  // per client
    std::vector<std::string> clients = {"9999"};
    std::uint64_t seed = kDefaultDemoSeed;
    // The table password the tables are protected with; empty: not encrypted.
    std::string password;
};

// Writes the suite into `dir` (created when missing). Refuses with InvalidArgument, before
// anything is written, when the options are unusable or `dir` already holds one of the
// client directories. Other failures (disk, engine) come back with their own code.
Status writeDemoSuite(platform::FileSystem& fs, const std::string& dir, const DemoOptions& options);

}  // namespace kelmora::demo
