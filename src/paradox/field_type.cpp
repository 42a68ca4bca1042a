/*
 * Maps each Paradox field type to its header code, its letter, its display name and its fixed
 * record size. Every lookup scans one table linearly.
 */
#include "paradox/field_type.h"

namespace kelmora::paradox {
namespace {

struct TypeInfo {
    FieldType type;
    char letter;
    const char* name;
    int fixedSize;  // 0: the size byte gives it
};

constexpr TypeInfo kTypes[] = {
    {FieldType::Alpha, 'A', "Alpha", 0},     {FieldType::Date, 'D', "Date", 4},
    {FieldType::Short, 'S', "Short", 2},     {FieldType::Long, 'I', "Long", 4},
    {FieldType::Money, '$', "Money", 8},     {FieldType::Number, 'N', "Number", 8},
    {FieldType::Logical, 'L', "Logical", 1}, {FieldType::Memo, 'M', "Memo", 0},
    {FieldType::Blob, 'B', "Blob", 0},       {FieldType::FmtMemo, 'F', "FmtMemo", 0},
    {FieldType::Ole, 'O', "OLE", 0},         {FieldType::Graphic, 'G', "Graphic", 0},
    {FieldType::Time, 'T', "Time", 4},       {FieldType::Timestamp, '@', "Timestamp", 8},
    {FieldType::AutoInc, '+', "AutoInc", 4}, {FieldType::Bcd, '#', "BCD", 17},
    {FieldType::Bytes, 'Y', "Bytes", 0},
};

// For a type missing from the table this returns the first entry, the Alpha one.
const TypeInfo& info(FieldType t) {
    for (const auto& i : kTypes)
        if (i.type == t) return i;
    return kTypes[0];
}

}  // namespace

// Matches against the enum's numeric value, so a header byte not listed in the table, such as
// 0x07, yields nullopt.
std::optional<FieldType> fieldTypeFromCode(std::uint8_t code) {
    for (const auto& i : kTypes)
        if (static_cast<std::uint8_t>(i.type) == code) return i.type;
    return std::nullopt;
}

std::optional<FieldType> fieldTypeFromLetter(char letter) {
    for (const auto& i : kTypes)
        if (i.letter == letter) return i.type;
    return std::nullopt;
}

char fieldTypeLetter(FieldType type) {
    return info(type).letter;
}
const char* fieldTypeName(FieldType type) {
    return info(type).name;
}

bool isBlobType(FieldType type) {
    return type == FieldType::Memo || type == FieldType::Blob || type == FieldType::FmtMemo ||
           type == FieldType::Ole || type == FieldType::Graphic;
}

// A nonzero fixed size wins over the header's size byte. For example, BCD gives 17 whatever its
// size byte (which holds the decimals), while Alpha with size byte 30 gives 30.
int fieldByteSize(FieldType type, int sizeByte) {
    int fixed = info(type).fixedSize;
    return fixed ? fixed : sizeByte;
}

}  // namespace kelmora::paradox
