#pragma once
// The suite's tables as the conversions know them: one entry per file, with the spellings
// the program uses for it (all naming the same file, matched without regard to letter case).

#include <string>
#include <vector>

namespace kelmora::data {

namespace tables {
inline constexpr const char* kResidents = "GP_BTRStamm.DB";  // also GP_BTRSTAMM.DB
inline constexpr const char* kResidents2 = "GP_BTRSTAMM2.DB";
inline constexpr const char* kCareLevels = "GP_PSTUFEN.DB";
inline constexpr const char* kStations = "GP_STATIONEN.DB";
inline constexpr const char* kStays = "GP_EAZeiten.DB";
inline constexpr const char* kServiceTypes = "GP_ANWFormen.DB";
inline constexpr const char* kServiceTypeOptions = "ABR_LaDetail.DB";  // also ABR_LADetail.DB
inline constexpr const char* kServiceTypePositions = "ABR_LSTART_BERPOS.DB";
inline constexpr const char* kPositions = "ABR_BERPOS.DB";
inline constexpr const char* kPrices = "ABR_BERPREISE.DB";
inline constexpr const char* kFormulas = "ABR_BERFORMEL.DB";   // also ABR_BERFormel.DB
inline constexpr const char* kAccounts = "ABR_KONTIERUNG.DB";  // also ABR_Kontierung.DB
inline constexpr const char* kResidentServiceTypes = "ABR_BTR_LA.DB";
inline constexpr const char* kResidentAbsences = "ABR_BTR_ABS.DB";
inline constexpr const char* kResidentPositions = "ABR_BTR_BERPOS.DB";
inline constexpr const char* kPayerPositions = "ABR_KSTPF_BERPOS.DB";
}  // namespace tables

// All sixteen tables.
const std::vector<std::string>& allSuiteTables();
// The files a target client must have before a service type is copied into it.
const std::vector<std::string>& requiredTargetFiles();

// A secondary index the suite relies on (the service types are read in the order of their
// short names through it).
struct RequiredIndex {
    const char* file;
    const char* field;
};
const std::vector<RequiredIndex>& requiredIndexes();
// The fields of `fileName` (any letter case) that must have a secondary index of their own.
std::vector<std::string> requiredIndexFields(const std::string& fileName);

}  // namespace kelmora::data
