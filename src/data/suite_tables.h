#pragma once
// The field layouts of the sixteen tables of a care-home suite client directory (their names
// are those of catalogue.h): every field the conversions read or write, with a fitting Paradox
// type, plus the everyday fields a real installation carries beside them. The demo suite
// creates its tables from them, and the tests hold the fields each run needs against them.
// docs/demo-suite.md describes each table.

#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "paradox/table_creator.h"
#include "platform/file_system.h"

namespace kelmora::data {

struct TableLayout {
    std::string fileName;  // as written into the client directory, e.g. "GP_BTRStamm.DB"
    std::string role;      // German one-liner for documentation and messages
    std::vector<paradox::FieldSpec> fields;
    int keyFields = 0;  // the first n fields form the primary key
    std::vector<paradox::SecondarySpec> secondary;

    int fieldIndex(std::string_view name) const;  // exact name; -1 when absent
};

// All sixteen tables, care module ("GP_") first, then billing ("ABR_").
const std::vector<TableLayout>& suiteLayouts();

// The layout whose file name equals `fileName` without regard to letter case; null if none.
const TableLayout* findSuiteLayout(std::string_view fileName);

// Creates the empty table (with .PX, .MB and secondary indexes as the layout needs) in `dir`:
// level 7, code page 1252, sort order ANSIINTL, 4 KiB blocks, encrypted with `password`
// (empty: not encrypted).
Status createSuiteTable(platform::FileSystem& fs, const std::string& dir, const TableLayout& layout,
                        const std::string& password);

}  // namespace kelmora::data
