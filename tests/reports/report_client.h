#pragma once
// A client directory for the report builders: the care module's tables, two stations
// ("ROSE" = 1, "ahorn" = 2) and helpers that add residents, care levels, EAK flags and stays.
// Also a Feedback that records every message and a lookup of printed lines in a report.

#include <string>
#include <utility>
#include <vector>

#include "core/feedback.h"
#include "reports/report_model.h"
#include "support/recorder.h"
#include "support/suite_fixture.h"

namespace kelmora::reports::test {

struct ResidentSpec {
    ResidentSpec(std::string name_, std::string firstName_, std::string station_,
                 std::string entry_ = "01.03.2015", std::string exit_ = "", std::string room_ = "",
                 bool active_ = true)
        : name(std::move(name_)),
          firstName(std::move(firstName_)),
          station(std::move(station_)),
          entry(std::move(entry_)),
          exit(std::move(exit_)),
          room(std::move(room_)),
          active(active_) {}

    std::string name, firstName;
    std::string station;  // INR as text; "" for none
    std::string entry, exit;
    std::string room;
    bool active;
    std::string birth = "01.02.1930";
};

class ReportClient {
  public:
    ReportClient();
    // Returns the resident's internal number.
    int resident(const ResidentSpec& spec);
    void level(int resident, const std::string& code, const std::string& from = "01.01.2016",
               const std::string& to = "31.12.3000");
    void eak(int resident, bool flag);
    void stay(int resident, const std::string& entry, const std::string& exit);
    // Removes every file of the table (.DB, .PX, .MB, indexes) from the client directory.
    void removeTable(const std::string& fileName);

    kelmora::test::SuiteFixture fx;

  private:
    int residents_ = 0;
};

// Messages as "W:text", "I:text", "E:text".
using RecordingFeedback = kelmora::test::Recorder;

// The printed lines of each body band, in order (one entry per line).
std::vector<std::string> bodyLines(const Report& report);

}  // namespace kelmora::reports::test
