/*
 * Holds the suite's table lists and required indexes as function-local statics, built on first use
 * and returned by reference, so every caller shares one copy. requiredIndexFields filters the
 * index list by file name without regard to letter case and returns the matching fields in list
 * order.
 */
#include "data/catalogue.h"

#include "core/text_case.h"

namespace kelmora::data {

const std::vector<std::string>& allSuiteTables() {
    // The sixteen tables:: names, each listed once.
    static const std::vector<std::string> all = {tables::kResidents,
                                                 tables::kResidents2,
                                                 tables::kCareLevels,
                                                 tables::kStations,
                                                 tables::kStays,
                                                 tables::kServiceTypes,
                                                 tables::kServiceTypeOptions,
                                                 tables::kServiceTypePositions,
                                                 tables::kPositions,
                                                 tables::kPrices,
                                                 tables::kFormulas,
                                                 tables::kAccounts,
                                                 tables::kResidentServiceTypes,
                                                 tables::kResidentAbsences,
                                                 tables::kResidentPositions,
                                                 tables::kPayerPositions};
    return all;
}

const std::vector<std::string>& requiredTargetFiles() {
    // Seven of the sixteen tables, all of them also in allSuiteTables.
    static const std::vector<std::string> files = {tables::kServiceTypes,
                                                   tables::kServiceTypeOptions,
                                                   tables::kServiceTypePositions,
                                                   tables::kPositions,
                                                   tables::kPrices,
                                                   tables::kFormulas,
                                                   tables::kAccounts};
    return files;
}

const std::vector<RequiredIndex>& requiredIndexes() {
    static const std::vector<RequiredIndex> indexes = {{tables::kServiceTypes, "KBZ"}};
    return indexes;
}

std::vector<std::string> requiredIndexFields(const std::string& fileName) {
    std::vector<std::string> fields;
    for (const auto& index : requiredIndexes())
        if (lowerCase(index.file) == lowerCase(fileName)) fields.push_back(index.field);
    return fields;
}

}  // namespace kelmora::data
