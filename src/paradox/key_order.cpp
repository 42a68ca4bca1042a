/*
 * Compares two records over their first keyFields fields in turn, returning the first nonzero
 * result. Non-Alpha fields compare byte by byte, and Alpha fields use the collation, or the tail
 * collation from tailFrom on. A descending field has its result negated.
 */
#include "paradox/key_order.h"

#include <cstring>

namespace kelmora::paradox {

KeyOrder::KeyOrder(std::vector<FieldDef> fields, int keyFields, Collation collation,
                   std::vector<bool> descending, std::optional<Collation> tail, int tailFrom)
    : fields_(std::move(fields)),
      keyFields_(keyFields),
      collation_(std::move(collation)),
      descending_(std::move(descending)),
      tail_(std::move(tail)),
      tailFrom_(tailFrom) {
    // Pads a short or empty descending list with ascending entries, so that compare can index it
    // for every key field.
    descending_.resize(static_cast<std::size_t>(keyFields_), false);
    for (int i = 0; i < keyFields_; ++i) keyLength_ += fields_[static_cast<std::size_t>(i)].size;
}

int KeyOrder::compare(const std::uint8_t* a, const std::uint8_t* b) const {
    for (int i = 0; i < keyFields_; ++i) {
        const FieldDef& f = fields_[static_cast<std::size_t>(i)];
        const std::uint8_t* pa = a + f.offset;
        const std::uint8_t* pb = b + f.offset;
        const Collation& c = tail_ && i >= tailFrom_ ? *tail_ : collation_;
        int d = f.type == FieldType::Alpha ? c.compare(pa, pb, f.size)
                                           : std::memcmp(pa, pb, static_cast<std::size_t>(f.size));
        if (d != 0) return descending_[static_cast<std::size_t>(i)] ? -d : d;
    }
    return 0;
}

}  // namespace kelmora::paradox
