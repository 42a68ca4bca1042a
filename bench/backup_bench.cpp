// kelmora_backup_bench [RESIDENTS [REPEATS]]: the backup written before a run (copy, read
// back and compare, SHA-256, sync) of a demo client, against copying the same files with cp,
// and with cp followed by sync. Target: the backup costs less than twice the cp (median of
// the repeats). A backup must be on disk before the run writes; cp alone leaves its copy in
// the page cache, so the figure against cp + sync is printed beside it. Then a whole guarded
// care run (checks, backup, conversion, every written file and the log synced before it is
// called finished) on a fresh copy, against the same cp: what all or nothing costs in all.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/backup.h"
#include "app/care_overview.h"
#include "app/conversion_log.h"
#include "app/run_guard.h"
#include "bench_disk.h"
#include "core/table_password.h"
#include "demo/demo_suite.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int residents = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path root = fs::temp_directory_path() / "kelmora-backup-bench";
    fs::remove_all(root);
    kelmora::demo::DemoOptions options;
    options.residents = residents;
    std::printf("Demo-Mandant mit %d Betreuten wird geschrieben ...\n", residents);
    if (auto s = kelmora::demo::writeDemoSuite(benchDisk(), root.string(), options); !s.isOk()) {
        std::fprintf(stderr, "Fehler: %s\n", s.message().c_str());
        return 1;
    }
    std::uintmax_t bytes = 0;
    int files = 0;
    for (const auto& e : fs::directory_iterator(root / "9999")) {
        bytes += e.file_size();
        ++files;
    }
    std::printf("%d Dateien, %.1f MB\n", files, static_cast<double>(bytes) / 1048576.0);

    std::vector<double> cp, cpSync, backup;
    const std::string copyCommand =
        "cp -a '" + (root / "9999").string() + "' '" + (root / "cp-copy").string() + "'";
    for (int r = 0; r < repeats; ++r) {
        fs::remove_all(root / "cp-copy");
        auto t = Clock::now();
        if (std::system(copyCommand.c_str()) != 0) return 1;
        cp.push_back(seconds(t));
        fs::remove_all(root / "cp-copy");
        t = Clock::now();
        if (std::system((copyCommand + " && sync").c_str()) != 0) return 1;
        cpSync.push_back(seconds(t));
        fs::remove_all(root / "cp-copy");

        kelmora::app::BackupStore store(benchDisk(), root.string(), "9999");
        t = Clock::now();
        auto made = store.create("Pflegestufen", "20170101-00000" + std::to_string(r));
        backup.push_back(seconds(t));
        if (!made.isOk()) {
            std::fprintf(stderr, "Fehler: %s\n", made.status().message().c_str());
            return 1;
        }
        fs::remove_all(made.value().dir);
        std::printf("Lauf %d: cp %.3f s, cp+sync %.3f s, Sicherung %.3f s\n", r + 1, cp.back(),
                    cpSync.back(), backup.back());
    }
    const double ratio = median(backup) / median(cp);
    std::printf(
        "Median: cp %.3f s, cp+sync %.3f s, Sicherung %.3f s; Verhältnis Sicherung/cp %.2f "
        "(Ziel < 2), Sicherung/(cp+sync) %.2f\n",
        median(cp), median(cpSync), median(backup), ratio, median(backup) / median(cpSync));

    // The whole guarded run, with the syncs before "finished".
    struct Quiet final : kelmora::Feedback {
        void message(kelmora::Severity, const std::string&) override {}
        void progressStarted(int) override {}
        void progressAdvanced(int) override {}
        void progressFinished() override {}
        void logLineWritten(const std::string&) override {}
    } quiet;
    std::vector<double> runs, bare;
    for (int r = 0; r < repeats; ++r) {
        // The same conversion without backup, checks and syncs, for comparison.
        {
            const fs::path prog = root / ("bar-" + std::to_string(r));
            fs::create_directories(prog);
            fs::copy(root / "9999", prog / "9999", fs::copy_options::recursive);
            auto session = kelmora::data::Session::start(
                {(prog / "tmp").string(), prog.string() + "/", kelmora::defaultTablePassword()},
                benchDisk());
            if (!session.isOk()) return 1;
            auto t = Clock::now();
            kelmora::app::CareOverview conversion(*session.value(), (prog / "9999").string(),
                                                  "01.01.2017");
            if (!conversion.load().isOk()) return 1;
            kelmora::app::ConversionLog log(benchDisk(), prog.string() + "/", "9999", quiet);
            if (!conversion.run(log, quiet, "13.12.2026").isOk()) return 1;
            bare.push_back(seconds(t));
            fs::remove_all(prog);
        }
        const fs::path prog = root / ("lauf-" + std::to_string(r));
        fs::create_directories(prog);
        fs::copy(root / "9999", prog / "9999", fs::copy_options::recursive);
        auto session = kelmora::data::Session::start(
            {(prog / "tmp").string(), prog.string() + "/", kelmora::defaultTablePassword()},
            benchDisk());
        if (!session.isOk()) return 1;
        const std::string clientDir = (prog / "9999").string();
        auto t = Clock::now();
        kelmora::app::CareOverview conversion(*session.value(), clientDir, "01.01.2017");
        if (!conversion.load().isOk() || !conversion.checkBeforeRun().isOk()) return 1;
        kelmora::app::ConversionLog log(benchDisk(), prog.string() + "/", "9999", quiet);
        kelmora::app::RunGuard guard(*session.value(), {prog.string() + "/", "9999", clientDir},
                                     kelmora::app::RunKind::CareLevels, log);
        const auto done = kelmora::app::runAllOrNothing(guard, quiet, [&](kelmora::Feedback& f) {
            return conversion.run(log, f, "13.12.2026").status();
        });
        runs.push_back(seconds(t));
        if (!done.isOk()) {
            std::fprintf(stderr, "Fehler: %s\n", done.message().c_str());
            return 1;
        }
        std::printf("Lauf %d: Umstellung mit Sicherung und Syncs %.3f s\n", r + 1, runs.back());
        fs::remove_all(prog);
    }
    std::printf(
        "Median: Umstellung ohne Sicherung %.3f s, mit Sicherung und Syncs %.3f s "
        "(Faktor %.2f); Mehrkosten %.3f s = %.2f × cp, %.2f × (cp+sync)\n",
        median(bare), median(runs), median(runs) / median(bare), median(runs) - median(bare),
        (median(runs) - median(bare)) / median(cp), (median(runs) - median(bare)) / median(cpSync));
    fs::remove_all(root);
    return ratio < 2 ? 0 : 1;
}
