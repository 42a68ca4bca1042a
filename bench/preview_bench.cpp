// kelmora_preview_bench [RESIDENTS [REPEATS]]: the four figures of a lean preview, measured in
// one run on a demo client (default 100,000 residents, 3 repeats):
//   1. each preview's time against the run it previews (care and billing; target <= 1.5),
//   2. each preview's peak memory against the bytes of the client's tables (target <= 1.5),
//   3. the billing run's time against pxlib merely reading the same tables (target < 1),
//   4. the billing run's peak memory against the tables' bytes (target <= 1.5).
// Every step runs in a process of its own (this program started again with --step), on a
// fresh copy of the client written to disk before it starts, so that its peak resident memory
// is its own and no step finds another's pages in its heap or waits for the copy's writeback.
// The repeats take turns over the steps; each step's fastest time counts (the machine's load
// only ever slows a step down) and its largest peak.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/care_overview.h"
#include "app/conversion_preview.h"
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

constexpr const char* kClient = "9999";
constexpr const char* kKeyDate = "01.01.2017";
constexpr const char* kToday = "13.12.2026";

struct Quiet : kelmora::Feedback, kelmora::LineLog {
    void message(kelmora::Severity, const std::string&) override {}
    void progressStarted(int) override {}
    void progressAdvanced(int) override {}
    void progressFinished() override {}
    void logLineWritten(const std::string&) override {}
    bool write(const std::string&) override { return true; }
};

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

int fail(const std::string& what, const kelmora::Status& s) {
    std::fprintf(stderr, "%s: %s\n", what.c_str(), s.message().c_str());
    return 1;
}

// One step in this process; prints the seconds of its work on stdout.
int step(const std::string& name, const fs::path& root) {
    const std::string clientDir = (root / kClient).string();
    if (name == "pxlib") {
        const auto t0 = Clock::now();
        for (const auto& table : kelmora::data::allSuiteTables())
            pxlibRead((root / kClient / table).string());
        std::printf("%.3f\n", since(t0));
        return 0;
    }
    const auto t0 = Clock::now();
    auto started = kelmora::data::Session::start(
        {(root / "privat").string(), root.string() + "/", ""}, benchDisk());
    if (!started.isOk()) return fail("session", started.status());
    auto& session = *started.value();
    Quiet quiet;
    if (name == "care-run" || name == "care-preview") {
        kelmora::app::CareOverview conversion(session, clientDir, kKeyDate);
        if (auto s = conversion.load(); !s.isOk()) return fail("overview", s);
        if (name == "care-preview") {
            auto lines = kelmora::app::previewCareConversion(
                {session, clientDir, kClient, kKeyDate, kToday}, conversion.table());
            if (!lines.isOk()) return fail("preview", lines.status());
        } else {
            if (auto s = conversion.checkBeforeRun(); !s.isOk()) return fail("check", s);
            auto run = conversion.run(quiet, quiet, kToday);
            if (!run.isOk()) return fail("run", run.status());
        }
    } else if (name == "billing-run" || name == "billing-preview") {
        kelmora::billing::ServiceTypeList list(session, clientDir);
        auto filled = list.fill("PG_");
        if (!filled.isOk()) return fail("list", filled.status());
        list.selectAll();
        if (name == "billing-preview") {
            auto lines = kelmora::app::previewBillingConversion(
                {session, clientDir, kClient, kKeyDate, kToday}, list, {});
            if (!lines.isOk()) return fail("preview", lines.status());
        } else {
            kelmora::billing::BillingConversion conversion(session, clientDir, kClient, kKeyDate,
                                                           kToday, {});
            if (auto s = conversion.checkBeforeRun(list); !s.isOk()) return fail("check", s);
            auto run = conversion.run(list, quiet, quiet);
            if (!run.isOk()) return fail("run", run.status());
        }
    } else {
        std::fprintf(stderr, "unknown step %s\n", name.c_str());
        return 2;
    }
    std::printf("%.3f\n", since(t0));
    return 0;
}

struct Measured {
    double seconds = -1;
    double peakBytes = 0;
};

// Runs a step in a child process on a fresh copy of `pristine`.
Measured measure(const char* self, const std::string& name, const fs::path& pristine,
                 const fs::path& work) {
    fs::remove_all(work);
    fs::copy(pristine, work, fs::copy_options::recursive);
    sync();
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(self, self, "--step", name.c_str(), work.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {std::atof(text.c_str()), static_cast<double>(usage.ru_maxrss) * 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--step") return step(argv[2], argv[3]);
    const int residents = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path base = fs::temp_directory_path() / "kelmora-preview-bench";
    const fs::path pristine = base / "pristine", work = base / "work";
    fs::remove_all(base);
    kelmora::demo::DemoOptions options;
    options.residents = residents;
    options.password = "";
    if (auto s = kelmora::demo::writeDemoSuite(benchDisk(), pristine.string(), options); !s.isOk())
        return fail("demo", s);
    double tableBytes = 0;
    for (const auto& entry : fs::directory_iterator(pristine / kClient))
        tableBytes += static_cast<double>(entry.file_size());
    std::printf("demo client with %d residents: %.1f MB of tables\n", residents,
                tableBytes / 1048576.0);

    const char* steps[] = {"pxlib", "care-run", "care-preview", "billing-run", "billing-preview"};
    Measured m[5];
    double slowest[5] = {};
    for (int r = 0; r < repeats; ++r) {
        for (int i = 0; i < 5; ++i) {
            const Measured once = measure("/proc/self/exe", steps[i], pristine, work);
            if (once.seconds < 0) {
                std::fprintf(stderr, "step %s failed\n", steps[i]);
                return 1;
            }
            if (r == 0 || once.seconds < m[i].seconds) m[i].seconds = once.seconds;
            m[i].peakBytes = std::max(m[i].peakBytes, once.peakBytes);
            slowest[i] = std::max(slowest[i], once.seconds);
        }
    }
    for (int i = 0; i < 5; ++i)
        std::printf("  %-16s %7.2f s (slowest %.2f s)  peak %7.1f MB\n", steps[i], m[i].seconds,
                    slowest[i], m[i].peakBytes / 1048576.0);
    const auto& [pxlib, careRun, carePreview, billingRun, billingPreview] = m;
    std::printf("1. preview time / run time:      care %.2f, billing %.2f (target <= 1.5)\n",
                carePreview.seconds / careRun.seconds, billingPreview.seconds / billingRun.seconds);
    std::printf("2. preview peak / table bytes:   care %.2f, billing %.2f (target <= 1.5)\n",
                carePreview.peakBytes / tableBytes, billingPreview.peakBytes / tableBytes);
    std::printf("3. billing run / pxlib read:     %.2f (target < 1)\n",
                billingRun.seconds / pxlib.seconds);
    std::printf("4. billing run peak / table bytes: %.2f (target <= 1.5)\n",
                billingRun.peakBytes / tableBytes);
    // KELMORA_BENCH_KEEP=1 keeps the client for a profiler:
    //   kelmora_preview_bench --step billing-preview <copy of pristine>
    if (!std::getenv("KELMORA_BENCH_KEEP")) fs::remove_all(base);
    return 0;
}
