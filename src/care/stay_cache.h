#pragma once
// The residents' stays: the current stay from the residents master and the earlier and later
// ones from the stay table, loaded once per load of the overview (or once per billing run)
// and answered from a map by resident. Residents are given as the decimal text of their
// internal number ("12", never "012"), days as "dd.MM.yyyy".

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "data/session.h"

namespace kelmora::care {

// What the conversions ask of a stay: its days (the codes and reasons are read where a step
// changes them, from the tables).
struct Stay {
    std::optional<std::int32_t> entry, exit;  // day numbers; blank when unknown / open
};

class StayCache {
  public:
    // Loads both tables of the client directory; a missing table is skipped.
    Status load(data::Session& session, const std::string& clientDir);
    bool loaded() const { return loaded_; }
    void invalidate() {
        loaded_ = false;
        stays_.clear();
    }

    bool presentOn(const std::string& resident, const std::string& day) const;
    // The same for a day number (steps that ask for every resident parse the day once).
    bool presentOn(const std::string& resident, std::int32_t day) const;
    std::string latestEntryDate(const std::string& resident) const;
    bool hasMoreThanOneStay(const std::string& resident) const;
    const std::vector<Stay>* staysOf(const std::string& resident) const;

  private:
    std::unordered_map<std::string, std::vector<Stay>> stays_;  // in load order per resident
    bool loaded_ = false;
};

}  // namespace kelmora::care
