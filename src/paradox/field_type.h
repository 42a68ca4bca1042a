#pragma once
// Paradox field types: their codes in the header, their letters, and how many record bytes
// a field of each type takes.

#include <cstdint>
#include <optional>
#include <string>

namespace kelmora::paradox {

enum class FieldType : std::uint8_t {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FmtMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

std::optional<FieldType> fieldTypeFromCode(std::uint8_t code);
std::optional<FieldType> fieldTypeFromLetter(char letter);
char fieldTypeLetter(FieldType type);
const char* fieldTypeName(FieldType type);
bool isBlobType(FieldType type);  // M, B, F, O, G: value lives in the .MB file
// Record bytes of a field whose header size byte is sizeByte (BCD always takes 17).
int fieldByteSize(FieldType type, int sizeByte);

struct FieldDef {
    std::string name;  // UTF-8
    FieldType type = FieldType::Alpha;
    int sizeByte = 0;  // as stored in the header: Alpha width, BCD decimals, blob leader + 10
    int size = 0;      // bytes in the record
    int offset = 0;    // offset of the field in the record
};

}  // namespace kelmora::paradox
