#pragma once
// The order of Alpha keys under a table's language driver. Binary drivers ("ascii",
// "DBWINUS0", "BLROM800") compare unsigned bytes. For the international drivers the
// collation weights are not published; the model here folds case and accents to a base
// letter (ß as "ss"), then breaks ties by accent and finally puts lower case first. Writers
// check the model against the order of the keys already stored before they insert anything
// (see docs/collation.md).

#include <cstdint>
#include <memory>
#include <string>

#include "core/code_page.h"

namespace kelmora::paradox {

class Collation {
  public:
    // sortName: the driver name from the header (empty before level 4: code decides).
    static Collation forDriver(const std::string& sortName, int sortCode,
                               std::shared_ptr<const CodePage> cp, bool caseInsensitive);
    bool binary() const { return binary_; }
    bool caseInsensitive() const { return caseInsensitive_; }
    // <0, 0, >0 like memcmp, for two NUL-padded fields of len bytes.
    int compare(const std::uint8_t* a, const std::uint8_t* b, int len) const;

  private:
    struct Weights {
        std::uint32_t primary[2] = {0, 0};  // up to two primary weights (ß -> s s)
        std::uint8_t secondary = 0;         // accent
        std::uint8_t tertiary = 0;          // case: lower case first
    };
    bool binary_ = true;
    bool caseInsensitive_ = false;
    std::shared_ptr<const Weights[]> table_;  // per byte value
};

}  // namespace kelmora::paradox
