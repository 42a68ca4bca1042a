// Benchmark of the billing-scheme conversion (not a test): a demo client with 10,000
// residents, all service types converted, against pxlib reading every table the run reads
// (an independent reader's floor for touching the same data), in the same run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/conversion_log.h"
#include "bench_disk.h"
#include "billing/billing_conversion.h"
#include "core/feedback.h"
#include "data/catalogue.h"
#include "data/session.h"
#include "demo/demo_suite.h"
#include "pxlib_read.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Quiet : kelmora::Feedback, kelmora::LineLog {
    std::size_t lines = 0;
    void message(kelmora::Severity, const std::string&) override {}
    void progressStarted(int) override {}
    void progressAdvanced(int) override {}
    void progressFinished() override {}
    void logLineWritten(const std::string&) override {}
    bool write(const std::string&) override {
        ++lines;
        return true;
    }
};

// One conversion of every service type of `client` in a fresh session; seconds, or < 0.
double convert(const fs::path& root, const std::string& client, Quiet& quiet) {
    auto session = kelmora::data::Session::start({(root / "tmp").string(), root.string() + "/", ""},
                                                 benchDisk())
                       .value();
    kelmora::billing::ServiceTypeList list(*session, client);
    const auto t0 = Clock::now();
    if (list.fill("PG_").value() != kelmora::billing::ServiceTypeList::Fill::Filled) return -1;
    list.selectAll();
    kelmora::billing::BillingConversion conversion(*session, client, "9999", "01.01.2017",
                                                   "13.12.2026", {});
    auto result = conversion.run(list, quiet, quiet);
    const double seconds = since(t0);
    if (!result.isOk()) {
        std::fprintf(stderr, "run: %s\n", result.status().message().c_str());
        return -1;
    }
    std::printf(
        "billing conversion: %d service types, %zu residents moved, %zu log lines in %.2f s\n",
        result.value().converted, result.value().residents, quiet.lines, seconds);
    return seconds;
}

}  // namespace

// Usage: kelmora_billing_bench [RESIDENTS [REPEATS]]. Each repeat converts a fresh copy of
// the demo client; the ratio takes the median conversion against the fastest pxlib read, so
// a noisy machine makes it worse, never better.
int main(int argc, char** argv) {
    const int residents = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path base = fs::temp_directory_path() / "kelmora-billing-bench";
    const fs::path pristine = base / "pristine", run = base / "run";
    fs::remove_all(base);
    kelmora::demo::DemoOptions options;
    options.residents = residents;
    options.password = "";
    auto t0 = Clock::now();
    if (auto s = kelmora::demo::writeDemoSuite(benchDisk(), pristine.string(), options);
        !s.isOk()) {
        std::fprintf(stderr, "demo: %s\n", s.message().c_str());
        return 1;
    }
    std::printf("demo client with %d residents written in %.1f s\n", residents, since(t0));

    double pxlibSeconds = 1e9;
    std::size_t records = 0;
    for (int i = 0; i < repeats; ++i) {
        t0 = Clock::now();
        records = 0;
        for (const auto& table : kelmora::data::allSuiteTables())
            records += pxlibRead((pristine / "9999" / table).string());
        pxlibSeconds = std::min(pxlibSeconds, since(t0));
    }
    std::printf("pxlib reads the %zu tables (%zu records) in %.3f s (fastest of %d)\n",
                kelmora::data::allSuiteTables().size(), records, pxlibSeconds, repeats);

    std::vector<double> runs;
    for (int i = 0; i < repeats; ++i) {
        fs::remove_all(run);
        fs::copy(pristine, run, fs::copy_options::recursive);
        Quiet quiet;
        const double seconds = convert(run, (run / "9999").string(), quiet);
        if (seconds < 0) return 1;
        runs.push_back(seconds);
    }
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    std::printf("ratio median conversion (%.3f s) / pxlib read: %.2f (target < 5)\n", median,
                median / pxlibSeconds);
    fs::remove_all(base);
    return 0;
}
