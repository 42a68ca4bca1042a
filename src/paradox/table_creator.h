#pragma once
// Creating new, empty tables (for tests, fixtures, benchmarks and the demo suite; the wizard
// itself never creates suite tables): header, empty .PX for keyed tables, empty .MB when
// there are blob fields, and empty secondary indexes.

#include <string>
#include <vector>

#include "core/result.h"
#include "paradox/field_type.h"
#include "paradox/header.h"
#include "platform/file_system.h"

namespace kelmora::paradox {

struct FieldSpec {
    std::string name;  // UTF-8
    FieldType type = FieldType::Alpha;
    int sizeByte = 0;  // Alpha width, BCD decimals, blob leader + 10, Bytes length; else 0
};

struct SecondarySpec {
    std::vector<int> fields;  // 0-based table field positions
    std::string name;         // for composite (or case-insensitive) indexes: .XGn
    bool caseInsensitive = false;
};

struct CreateOptions {
    int level = 7;         // 4, 5 or 7
    int blockSizeKiB = 4;  // 1..32
    int codePage = 1252;
    std::string sortName = "ANSIINTL";
    int sortCode = 0x62;
    int keyFields = 0;                     // the first n fields form the primary key
    std::string password;                  // empty: not encrypted
    std::vector<SecondarySpec> secondary;  // keyed tables only; maintained
};

// Parses "A20", "N", "#2", "M10" into a field spec.
Result<FieldSpec> parseFieldSpec(const std::string& name, const std::string& typeText);

Status createTable(platform::FileSystem& fs, const std::string& dbPath,
                   const std::vector<FieldSpec>& fields, const CreateOptions& options);

// Adds an empty secondary index on one field to an existing keyed table (.Xnn and .Ynn, named
// by the field's position), with the table's own block size, code page and sort order; a
// repair then fills it from the records. For an index the suite needs whose files are gone.
struct OpenOptions;
Status addSecondaryIndex(platform::FileSystem& fs, const std::string& dbPath,
                         const std::string& fieldName, const OpenOptions& options);

// A fresh index-tree header (.PX or .Y) for the given table or X-file header.
Header makeIndexHeader(const Header& table, FileType type);

}  // namespace kelmora::paradox
