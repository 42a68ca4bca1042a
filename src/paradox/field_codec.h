#pragma once
// Record bytes <-> values. Field data is stored big-endian with the sign bit inverted so that
// bytes compare like the values; blank is all zeros for every type.

#include <cstdint>
#include <span>

#include "core/code_page.h"
#include "core/result.h"
#include "paradox/field_type.h"
#include "paradox/value.h"

namespace kelmora::paradox {

// The 10-byte reference a blob field keeps after its leader.
struct BlobPointer {
    std::uint32_t offset = 0;  // .MB offset of the block, low byte cleared
    std::uint8_t index = 0;    // 0xFF: single blob block; 0..63: entry of a suballocated block
    std::uint32_t length = 0;
    std::uint16_t mod = 0;
};

BlobPointer decodeBlobPointer(const FieldDef& field, const std::uint8_t* fieldBytes);
void encodeBlobPointer(const FieldDef& field, const BlobPointer& ptr, std::uint8_t* fieldBytes);

// Decodes a field that is not a blob field. Alpha text is converted to UTF-8.
Value decodeField(const FieldDef& field, const std::uint8_t* fieldBytes, const CodePage& cp);

// Encodes a value into a field that is not a blob field. Integers are accepted for numeric,
// money and BCD fields, text for Alpha fields only. Fails for a value that does not fit.
Status encodeField(const FieldDef& field, const Value& value, const CodePage& cp,
                   std::uint8_t* fieldBytes);

// Exact decimal text of a BCD field (nullopt for blank).
std::string bcdToText(const std::uint8_t* bytes);
Status bcdFromText(const std::string& text, int decimals, std::uint8_t* bytes);

}  // namespace kelmora::paradox
