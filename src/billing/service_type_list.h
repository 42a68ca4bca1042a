#pragma once
// The list of the client's active service types for the billing conversion (MT2): every
// field of GP_ANWFormen.DB plus the mark "X" ("J": convert, "N": leave), in ascending KBZ,
// switched-off service types (ABR_LaDetail.DB KZ11) left out, and the prefix check: no active
// service type's short name may already begin with the prefix.

#include <memory>
#include <string>

#include "core/result.h"
#include "data/mem_table.h"
#include "data/session.h"

namespace kelmora::billing {

class ServiceTypeList {
  public:
    ServiceTypeList(data::Session& session, std::string clientDir);

    enum class Fill { Filled, NoServiceTypes, PrefixInUse };
    // Rebuilds the list with every row marked "N". NoServiceTypes: GP_ANWFormen.DB does not
    // exist (the list is left as it was). PrefixInUse: the list holds the rows before the clash.
    Result<Fill> fill(const std::string& prefix);
    // The prefix as page 3 takes it: at most four characters, each one the service-type
    // table's code page can store (a prefix it cannot store would refuse every copy later).
    // A German message naming the prefix and the table when it is not usable.
    Status checkPrefix(const std::string& prefix);
    // "J" when the service type is active, "N" when its options switch it off. Without a
    // readable options table every service type counts as active.
    std::string isActive(const std::string& number);
    // Why the options table could not be read ("" when it was): then switched-off service
    // types count as active, and one of them may hold the prefix.
    const std::string& optionsProblem() const { return optionsProblem_; }
    // The short name of the service type that holds the prefix, after fill() said PrefixInUse.
    const std::string& prefixHolder() const { return prefixHolder_; }
    // The refusal for a prefix in use, naming the service type that holds it and, when the
    // options table is missing, that file.
    std::string prefixInUseMessage() const;

    data::MemTable& rows() { return list_; }
    const data::MemTable& rows() const { return list_; }
    void selectAll();
    void selectNone();
    void invertSelection();
    // The double click: toggles the mark of the row at `position`, which stays current.
    void toggle(int position);

  private:
    data::Session& session_;
    std::string clientDir_;
    data::MemTable list_{"MT2"};
    std::unique_ptr<data::Cursor> options_;
    bool optionsTried_ = false;
    std::string optionsProblem_, prefixHolder_;
};

// The messages of page 3 ("weiter"), for the wizard and the command line alike.
inline constexpr int kMaxPrefixLength = 4;

inline constexpr const char* kPrefixMissing = "Bitte wählen Sie zur Umstellung ein Präfix aus!";
inline constexpr const char* kPrefixInUse =
    "Mindestens eine Leitungsart verwendet bereits den gewählten Präfix! Bitte geben Sie einen "
    "anderen Präfix ein!";

}  // namespace kelmora::billing
