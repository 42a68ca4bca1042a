#pragma once
// Order of records by their key fields: the first `keyFields` fields, compared field by field
// (numbers, dates and the like by their order-preserving bytes, Alpha by the collation),
// optionally descending per field.

#include <cstdint>
#include <optional>
#include <vector>

#include "paradox/collation.h"
#include "paradox/field_type.h"

namespace kelmora::paradox {

class KeyOrder {
  public:
    // Alpha fields from position `tailFrom` on compare under `tail` when it is given (the
    // primary-key part of a secondary index record keeps the table's own order).
    KeyOrder(std::vector<FieldDef> fields, int keyFields, Collation collation,
             std::vector<bool> descending = {}, std::optional<Collation> tail = {},
             int tailFrom = 0);
    int compare(const std::uint8_t* a, const std::uint8_t* b) const;
    bool less(const std::uint8_t* a, const std::uint8_t* b) const { return compare(a, b) < 0; }
    int keyLength() const { return keyLength_; }
    const Collation& collation() const { return collation_; }

  private:
    std::vector<FieldDef> fields_;
    int keyFields_;
    int keyLength_ = 0;
    Collation collation_;
    std::vector<bool> descending_;
    std::optional<Collation> tail_;
    int tailFrom_ = 0;
};

}  // namespace kelmora::paradox
