/*
 * Sets up a client directory inside a TempDir and starts a data::Session over it. create() makes
 * empty tables from the suite layouts, while add() and rows() go through cursors opened on the
 * session. A table must be created before it can be added to or read.
 */
#include "support/suite_fixture.h"
#include "support/disk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/suite_tables.h"

namespace kelmora::test {

// programDir_ ends in "/", so the default client gives "<temp>/9999".
SuiteFixture::SuiteFixture(const std::string& client) {
    programDir_ = dir_.path() + "/";
    clientDir_ = programDir_ + client;
    std::filesystem::create_directories(clientDir_);
    auto s = data::Session::start({dir_.file("tmp/KELMORA"), programDir_, ""}, test::disk());
    EXPECT_TRUE(s.isOk()) << s.status().message();
    session_ = std::move(s).value();
}

void SuiteFixture::create(const std::vector<std::string>& tables) {
    for (const auto& name : tables) {
        const auto* layout = data::findSuiteLayout(name);
        // ASSERT only returns from create(), not from the test. The tables after a missing layout
        // are left uncreated.
        ASSERT_NE(layout, nullptr) << name;
        Status s = data::createSuiteTable(test::disk(), clientDir_, *layout, "");
        ASSERT_TRUE(s.isOk()) << s.message();
    }
}

// Appends a row, sets each field as text in map order, then posts it. A field that is rejected
// stops the call before post().
void SuiteFixture::add(const std::string& table, const std::map<std::string, std::string>& fields) {
    auto c = session_->open(clientDir_, table);
    ASSERT_TRUE(c.isOk()) << c.status().message();
    c.value()->append();
    for (const auto& [name, value] : fields) {
        Status s = c.value()->setText(name, value);
        ASSERT_TRUE(s.isOk()) << table << "." << name << ": " << s.message();
    }
    Status posted = c.value()->post();
    ASSERT_TRUE(posted.isOk()) << posted.message();
}

// An open failure gives an empty vector. Otherwise every field of every row is read as text,
// walking from first() until eof().
std::vector<std::map<std::string, std::string>> SuiteFixture::rows(const std::string& table) {
    std::vector<std::map<std::string, std::string>> out;
    auto c = session_->open(clientDir_, table);
    EXPECT_TRUE(c.isOk()) << c.status().message();
    if (!c.isOk()) return out;
    auto& cur = *c.value();
    for (cur.first(); !cur.eof(); cur.next()) {
        std::map<std::string, std::string> row;
        for (const auto& f : cur.fieldDefs()) row[f.name] = cur.text(f.name).value();
        out.push_back(row);
    }
    return out;
}

}  // namespace kelmora::test
