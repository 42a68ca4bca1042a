/*
 * Builds the in-memory list MT2 of a client's active service types and checks a conversion prefix.
 * fill() walks the service types in the KBZ index order and copies each active one with the mark X
 * set to "N". It stops at the first active short code that begins with the prefix. isActive()
 * opens the options table on first use, keeps it open, and records why it could not be opened;
 * prefixInUseMessage() appends that reason. The selection methods only rewrite the X marks.
 */
#include "billing/service_type_list.h"

#include "core/text_case.h"
#include "data/catalogue.h"

namespace kelmora::billing {

using paradox::Value;

ServiceTypeList::ServiceTypeList(data::Session& session, std::string clientDir)
    : session_(session), clientDir_(std::move(clientDir)) {}

// An empty number counts as active without touching the options table.
std::string ServiceTypeList::isActive(const std::string& number) {
    if (number.empty()) return "J";
    // The open is tried once per instance; after a failure, every later call answers "J".
    if (!optionsTried_) {
        optionsTried_ = true;
        // Without the options every service type counts as active; the list says why.
        if (session_.exists(clientDir_, data::tables::kServiceTypeOptions)) {
            auto opened = session_.open(clientDir_, data::tables::kServiceTypeOptions);
            if (opened.isOk())
                options_ = std::move(opened).value();
            else
                optionsProblem_ = opened.status().message();
        } else {
            optionsProblem_ = std::string("Die Datei ") + data::tables::kServiceTypeOptions +
                              " fehlt in " + clientDir_;
        }
    }
    if (!options_) return "J";
    auto found = options_->locate("LANR", Value(number));
    // A service type without an option record, or with a failed lookup, counts as active.
    if (!found.isOk() || !found.value()) return "J";
    auto off = options_->logical("KZ11");
    // Only a readable, true KZ11 switches a service type off.
    return off.isOk() && off.value() ? "N" : "J";
}

Status ServiceTypeList::checkPrefix(const std::string& prefix) {
    // Length is counted with characterCount, not in bytes: "ABCDE" gives 5, which exceeds the
    // limit of 4.
    if (characterCount(prefix) > kMaxPrefixLength)
        return Status::invalidArgument("Das Präfix \"" + prefix + "\" ist länger als " +
                                       std::to_string(kMaxPrefixLength) +
                                       " Zeichen; es wird nicht gekürzt. Bitte ein kürzeres "
                                       "wählen.");
    // What a short code may hold: letters, digits and "_" (a blank or a sign would make codes
    // the suite cannot look up).
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto c = static_cast<unsigned char>(prefix[i]);
        const bool ascii =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        // Each byte of a multi-byte letter passes here one at a time. Whether the table can store
        // the letter is decided by the encode check below.
        const bool umlaut = c >= 0x80;  // letters beyond ASCII (Ä, ß, …), checked by the code page
        if (ascii || umlaut) continue;
        return Status::invalidArgument("Das Präfix \"" + prefix + "\" enthält \"" +
                                       std::string(1, prefix[i]) +
                                       "\"; erlaubt sind Buchstaben, Ziffern und \"_\".");
    }
    // Without a service-type table there is no code page to check against, so the prefix is
    // accepted.
    if (!session_.exists(clientDir_, data::tables::kServiceTypes)) return Status::ok();
    KELMORA_ASSIGN_OR_RETURN(auto types, session_.open(clientDir_, data::tables::kServiceTypes));
    if (!types->codePage().encode(prefix).isOk())
        return Status::invalidArgument(
            "Das Präfix \"" + prefix + "\" enthält Zeichen, die die Tabelle " + types->fileName() +
            " in ihrer Codepage (" + types->codePage().name() + ") nicht speichern kann.");
    return Status::ok();
}

Result<ServiceTypeList::Fill> ServiceTypeList::fill(const std::string& prefix) {
    // The list is left untouched in this case.
    if (!session_.exists(clientDir_, data::tables::kServiceTypes)) return Fill::NoServiceTypes;
    KELMORA_ASSIGN_OR_RETURN(auto types, session_.open(clientDir_, data::tables::kServiceTypes));
    // The suite's order: the table's own index on KBZ, with the collation it declares. It
    // decides which copy owns positions that several service types share.
    auto indexed = types->rowsInIndexOrder("KBZ");
    // The KBZ index is required, not optional: without it the fill fails with a corrupt status
    // that names the repair command.
    if (!indexed.isOk())
        return Status::corrupt(indexed.status().message() +
                               ": der Sekundärindex, den die Suite für die Reihenfolge der "
                               "Leistungsarten braucht, fehlt oder ist unlesbar. Bitte die Tabelle "
                               "reparieren: kelmora-cli repair \"" +
                               session_.resolve(clientDir_, data::tables::kServiceTypes) + "\"");
    const auto order = std::move(indexed).value();
    // The list is rebuilt from scratch: the table's own fields plus the one-character mark X.
    list_.close();
    list_.clearDefinitions();
    list_.addFields(types->fieldDefs());
    list_.addField("X", paradox::FieldType::Alpha, 1);
    KELMORA_RETURN_IF_ERROR(list_.open());
    for (const int row : order) {
        types->gotoBookmark({row});
        KELMORA_ASSIGN_OR_RETURN(std::string intnr, types->text("INTNR"));
        // Inactive service types are neither listed nor tested against the prefix.
        if (isActive(intnr) != "J") continue;
        KELMORA_ASSIGN_OR_RETURN(std::string kbz, types->text("KBZ"));
        // Compares bytes at the start of the code: prefix "AB" matches "ABX". An empty prefix
        // matches the first active code.
        if (kbz.size() >= prefix.size() && kbz.compare(0, prefix.size(), prefix) == 0) {
            // The rows appended before the clash stay in the list.
            prefixHolder_ = kbz;
            list_.first();
            return Fill::PrefixInUse;
        }
        list_.append();
        KELMORA_ASSIGN_OR_RETURN(auto values, types->values());
        KELMORA_RETURN_IF_ERROR(list_.copyRecord(values));
        KELMORA_RETURN_IF_ERROR(list_.setText("X", "N"));
        KELMORA_RETURN_IF_ERROR(list_.post());
    }
    list_.first();
    return Fill::Filled;
}

std::string ServiceTypeList::prefixInUseMessage() const {
    std::string text = std::string(kPrefixInUse) + " (Leistungsart \"" + prefixHolder_ + "\")";
    // The options problem is added so the user sees that switched-off service types were counted
    // as well.
    if (!optionsProblem_.empty())
        text += " " + optionsProblem_ +
                ": ohne sie gelten auch abgeschaltete Leistungsarten als aktiv.";
    return text;
}

void ServiceTypeList::selectAll() {
    // Each selection method rewrites X on every row through changeEveryRow.
    list_.changeEveryRow("X", [](const std::string&) { return std::string("J"); });
}
void ServiceTypeList::selectNone() {
    list_.changeEveryRow("X", [](const std::string&) { return std::string("N"); });
}
void ServiceTypeList::invertSelection() {
    list_.changeEveryRow("X",
                         [](const std::string& m) { return std::string(m == "J" ? "N" : "J"); });
}

void ServiceTypeList::toggle(int position) {
    // A closed list or an out-of-range position does nothing.
    if (!list_.isOpen() || position < 0 || position >= static_cast<int>(list_.recordCount()))
        return;
    list_.moveTo(position);
    const std::string mark = list_.text("X").value();
    // If edit or setText fails, the mark stays as it was.
    if (list_.edit().isOk() && list_.setText("X", mark == "J" ? "N" : "J").isOk())
        (void)list_.post();
    // Moves to the row again after the post, so the toggled row is current once more.
    list_.moveTo(position);
}

}  // namespace kelmora::billing
