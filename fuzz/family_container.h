#pragma once
// The input format of the open_read target: one table family packed into one byte string.
//
//   byte 0        options: bit 0 password "123" (else none), bit 1 code page override CP1252,
//                 bit 2 lower-case file names, bit 3 also try one append and one edit
//   then parts    tag (1 byte), length (3 bytes, little-endian), that many bytes
//                 tag & 7: 0 .DB, 1 .PX, 2 .MB, 3 .Xnn, 4 .Ynn, 5 .XGn, 6 .YGn, 7 ignored;
//                 tag >> 3 is n (Xnn/Ynn: 0x01..0x20 as two hex digits, XGn/YGn: one digit)
//
// A length that runs past the end takes what is left, so that every byte string is a family.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelmora::fuzz {

struct FamilyFile {
    std::string extension;  // "DB", "PX", "X02", "YG1", ...
    std::vector<std::uint8_t> bytes;
};

struct Family {
    bool password = false;
    bool codePageOverride = false;
    bool lowerCaseNames = false;
    bool tryWrite = false;
    std::vector<FamilyFile> files;  // a later file of the same name replaces an earlier one
};

Family unpackFamily(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> packFamily(const Family& family);

// The tag for a file extension ("DB", "x02", "XG1"); -1 when it is not one of a family.
int tagForExtension(const std::string& extension);

}  // namespace kelmora::fuzz
