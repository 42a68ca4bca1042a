// The one sequence both front ends put a client run together with: choosing, the lock, the
// suite's lock files asked about before a write, the run with its log.

#include <gtest/gtest.h>

#include <fstream>

#include "app/client_work.h"
#include "app/environment.h"
#include "demo/demo_suite.h"
#include "support/disk.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace kelmora::app {
namespace {

class ClientWorkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        demo::DemoOptions options;
        options.residents = 5;
        options.clients = {"0001", "0002"};
        ASSERT_TRUE(demo::writeDemoSuite(test::disk(), dir_.path(), options).isOk());
    }
    test::TempDir dir_;
};

// Two ClientWork objects on one program directory stand for two front ends that compete for the
// same client.
TEST_F(ClientWorkTest, OneWriterPerClientAndAnotherClientLetsGoOfTheFirst) {
    ClientWork first(test::disk(), dir_.path()), second(test::disk(), dir_.path());
    const Status unknown = first.choose("42");
    EXPECT_EQ(unknown.code(), Status::Code::NotFound);
    // rfind with position 0 only checks that the message begins with this text, because the
    // searched path follows "Gesucht in ".
    EXPECT_EQ(unknown.message().rfind("Mandant 42 nicht gefunden!\nGesucht in ", 0), 0u)
        << unknown.message();

    ASSERT_TRUE(first.choose("0001").isOk());
    ASSERT_TRUE(first.lock(ClientLock::Mode::Exclusive).isOk());
    ASSERT_TRUE(second.choose("0001").isOk());
    // Even a shared lock is refused while the first object holds 0001 exclusively.
    const Status refused = second.lock(ClientLock::Mode::Shared);
    ASSERT_FALSE(refused.isOk());
    EXPECT_NE(refused.message().find("Mandant wird bereits bearbeitet"), std::string::npos);

    // The first moves on to another client: the one before is free again.
    ASSERT_TRUE(first.choose("0002").isOk());
    // No unlock call comes between, so choosing 0002 by itself must drop the first object's lock
    // on 0001.
    ASSERT_TRUE(first.lock(ClientLock::Mode::Exclusive).isOk());
    EXPECT_TRUE(second.lock(ClientLock::Mode::Exclusive).isOk());
}

TEST_F(ClientWorkTest, TheSuitesLockFilesAreAskedAboutAndTheRunRecordsThemFirst) {
    ClientWork work(test::disk(), dir_.path());
    ASSERT_TRUE(work.choose("0001").isOk());
    ASSERT_TRUE(work.lock(ClientLock::Mode::Exclusive).isOk());
    int asked = 0;
    // answer builds a confirmation callback that counts each call in asked and returns the fixed
    // goOn. It ignores the list of lock files it is handed.
    auto answer = [&](bool goOn) {
        return [&asked, goOn](const std::vector<std::string>&) {
            ++asked;
            return goOn;
        };
    };
    EXPECT_TRUE(work.mayWrite(answer(false)));  // none there: nothing to ask
    EXPECT_EQ(asked, 0);

    // An empty PARADOX.LCK in the client directory is enough, since only its presence counts.
    std::ofstream(work.clientDir() + "/PARADOX.LCK") << "";
    EXPECT_FALSE(work.mayWrite(answer(false)));
    ASSERT_TRUE(work.mayWrite(answer(true)));
    // Each of the two calls after the file appeared asked once. The refusal did not stop the next
    // call from asking.
    EXPECT_EQ(asked, 2);
    // Only the accepted answer records the lock file as one the run went past.
    EXPECT_EQ(work.suiteLocksGoneBy(), std::vector<std::string>{"PARADOX.LCK"});

    auto session = data::Session::start({dir_.file("tmp"), dir_.path(), ""}, test::disk());
    ASSERT_TRUE(session.isOk());
    test::Recorder feedback;
    std::vector<std::string> logged;
    const auto done =
        work.run(*session.value(), RunKind::CareLevels, feedback, [&](LineLog& log, Feedback&) {
            log.write("die Arbeit des Laufs");
            return Status::ok();
        });
    ASSERT_TRUE(done.status.isOk()) << done.status.message();
    EXPECT_FALSE(done.backupDir.empty());  // a backup before the first write
    std::ifstream in(done.logPath);
    for (std::string line; std::getline(in, line);) logged.push_back(line);
    // at gives the index of the first logged line that contains text, or -1.
    auto at = [&](const std::string& text) {
        for (std::size_t i = 0; i < logged.size(); ++i)
            if (logged[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at("PARADOX.LCK"), 0);
    ASSERT_GE(at("die Arbeit des Laufs"), 0);
    // The lock file's line comes before the work's line, so run logs the recorded lock files
    // before it calls the work.
    EXPECT_LT(at("PARADOX.LCK"), at("die Arbeit des Laufs"));
}

}  // namespace
}  // namespace kelmora::app
