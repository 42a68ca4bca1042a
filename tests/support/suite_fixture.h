#pragma once
// A small client directory for domain tests: empty suite tables created with the demo
// layouts (unencrypted), filled row by row through the session, as the tests need them.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/session.h"
#include "support/temp_dir.h"

namespace kelmora::test {

class SuiteFixture {
  public:
    explicit SuiteFixture(const std::string& client = "9999");
    // Creates the named suite tables (empty) in the client directory.
    void create(const std::vector<std::string>& tables);
    // Appends a record: field name -> text.
    void add(const std::string& table, const std::map<std::string, std::string>& fields);
    // All records of a table in key order, each as field name -> text.
    std::vector<std::map<std::string, std::string>> rows(const std::string& table);

    const std::string& programDir() const { return programDir_; }
    const std::string& clientDir() const { return clientDir_; }
    data::Session& session() { return *session_; }

  private:
    TempDir dir_;
    std::string programDir_, clientDir_;
    std::unique_ptr<data::Session> session_;
};

}  // namespace kelmora::test
