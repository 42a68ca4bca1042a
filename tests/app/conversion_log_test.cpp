// The conversion log file: prefixes, separators, line ends, encoding and failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/conversion_log.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::app {
namespace {

struct RecordingFeedback : Feedback {
    std::vector<std::string> lines, errors;
    void message(Severity s, const std::string& text) override {
        if (s == Severity::Error) errors.push_back(text);
    }
    void progressStarted(int) override {}
    void progressAdvanced(int) override {}
    void progressFinished() override {}
    void logLineWritten(const std::string& line) override { lines.push_back(line); }
};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ConversionLog, PrefixesSeparatorsLineFeedsAndEncoding) {
    test::TempDir dir;
    RecordingFeedback fb;
    ConversionLog log(test::disk(), dir.path(), "0001", fb,
                      [] { return std::string("09.01.2017 14:03:27"); });
    const std::string sep(90, '=');
    struct Case {
        std::string message;
        std::string line;
        bool written;
    };
    const Case cases[] = {
        {"Umstellung Pflegestufen in Pflegegrade gestartet.",
         "0001 | 09.01.2017 14:03:27 | Umstellung Pflegestufen in Pflegegrade gestartet.", true},
        {" ", " ", true},
        {sep, sep, true},
        {"  ", "0001 | 09.01.2017 14:03:27 |   ", true},
        {std::string(89, '='), "0001 | 09.01.2017 14:03:27 | " + std::string(89, '='), true},
        {"---", "0001 | 09.01.2017 14:03:27 | ---", true},
        {"", "", false},
        {"Jürgen Weiß €5 Š Ж", "0001 | 09.01.2017 14:03:27 | Jürgen Weiß €5 Š Ж", true},
    };
    std::string expectedFile;
    for (const auto& c : cases) {
        EXPECT_EQ(log.write(c.message), c.written) << c.message;
        if (c.written) expectedFile += c.line + "\n";
    }
    // The screen got the lines as UTF-8; the file holds Windows-1252 with "?" for what it
    // cannot hold.
    EXPECT_EQ(fb.lines.size(), 7u);
    EXPECT_EQ(fb.lines.back(), "0001 | 09.01.2017 14:03:27 | Jürgen Weiß €5 Š Ж");
    const std::string bytes = fileBytes(dir.file("0001_Kelmora.log"));
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_NE(bytes.find("J\xFCrgen Wei\xDF \x80"
                         "5 \x8A ?\n"),
              std::string::npos);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 7);
    EXPECT_TRUE(fb.errors.empty());
}

TEST(ConversionLog, AppendsToAnExistingFileWhateverItsLetterCase) {
    test::TempDir dir;
    { std::ofstream(dir.file("9999_KELMORA.LOG"), std::ios::binary) << "alt\n"; }
    RecordingFeedback fb;
    ConversionLog log(test::disk(), dir.path() + "/", "9999", fb,
                      [] { return std::string("01.01.2017 00:00:00"); });
    ASSERT_TRUE(log.write(" "));
    EXPECT_EQ(fileBytes(dir.file("9999_KELMORA.LOG")), "alt\n \n");
#ifndef _WIN32  // where names differ in letter case only, they name two files
    EXPECT_FALSE(std::filesystem::exists(dir.file("9999_Kelmora.log")));
#endif
}

TEST(ConversionLog, ATornLastLineIsEndedBeforeTheNextLine) {
    // Disk full or a killed process left half a line; the next run's first line must start on
    // a line of its own, and only one line break is added.
    test::TempDir dir;
    { std::ofstream(dir.file("9999_Kelmora.log"), std::ios::binary) << "ganz\nhalb"; }
    RecordingFeedback fb;
    ConversionLog log(test::disk(), dir.path(), "9999", fb,
                      [] { return std::string("01.01.2017 00:00:00"); });
    ASSERT_TRUE(log.write(" "));
    ASSERT_TRUE(log.write("weiter"));
    EXPECT_EQ(fileBytes(dir.file("9999_Kelmora.log")),
              "ganz\nhalb\n \n9999 | 01.01.2017 00:00:00 | weiter\n");
    // A complete last line gets nothing added.
    ConversionLog next(test::disk(), dir.path(), "9999", fb,
                       [] { return std::string("01.01.2017 00:00:00"); });
    ASSERT_TRUE(next.write(" "));
    EXPECT_EQ(fileBytes(dir.file("9999_Kelmora.log")),
              "ganz\nhalb\n \n9999 | 01.01.2017 00:00:00 | weiter\n \n");
}

TEST(ConversionLog, FailuresAreReportedOnceWithTheirNumberAndTheStepGoesOn) {
    test::TempDir dir;
    RecordingFeedback fb;
    // A directory where the log file should be: it exists but cannot be written (also for root).
    std::filesystem::create_directory(dir.file("1_Kelmora.log"));
    {
        ConversionLog existing(test::disk(), dir.path(), "1", fb);
        EXPECT_FALSE(existing.write("a"));
        EXPECT_FALSE(existing.write("b"));
        EXPECT_FALSE(existing.write("c"));
        EXPECT_TRUE(fb.errors.empty());  // not one box per line
        existing.finish();
        existing.finish();  // told once
    }
    {
        ConversionLog missing(test::disk(), dir.file("nicht-da"), "2", fb);
        EXPECT_FALSE(missing.write("d"));
    }  // the end of the log tells what finish() was not called for
    EXPECT_EQ(fb.errors,
              (std::vector<std::string>{
                  "Fehler beim Schreiben der Log-Datei. Protokollführung nicht möglich!\n3 "
                  "Zeilen konnten nicht in " +
                      dir.file("1_Kelmora.log") + " geschrieben werden.",
                  "Fehler beim Anlegen der Log-Datei. Protokollführung nicht möglich!\nEine "
                  "Zeile konnte nicht in " +
                      dir.file("nicht-da/2_Kelmora.log") + " geschrieben werden."}));
    EXPECT_EQ(fb.lines.size(), 4u);  // shown on screen all the same
}

}  // namespace
}  // namespace kelmora::app
