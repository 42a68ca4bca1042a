#pragma once
// The preview as a manager reads it: what the run changes, in sentences about residents,
// care levels, service types and prices, without table or field names. Built from the
// comparison of the scratch run with the client's tables, so that it says exactly what the
// run writes; the record-by-record listing (preview.h) is the appendix.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/preview.h"

namespace kelmora::app {

// One row of the resident overview as the user set it up, with what the law check says.
struct CarePreviewRow {
    std::int64_t resident = 0;  // INTNR
    std::string number;         // BNR
    std::string name;           // "Name, Vorname"
    std::string station;        // short name
    std::string level;          // the overview's level on the key date ("2", "unbest.", "PG3", …)
    bool eak = false;
    std::string proposed;  // the grade proposed at loading
    std::string grade;     // the grade chosen now
    bool marked = false;
    bool differsFromLaw = false;  // the grade written differs from § 140 Abs. 2 SGB XI
};

// Care: per station, one line per resident whose care levels change ("Krämer, Siegfried
// (Nr. 1001): Pflegestufe 2 mit EAK → Pflegegrad 4 ab 01.01.2017; die Pflegestufe endet am
// 31.12.2016"), marked "[gewählt]" where the grade differs from the proposal and "[Gesetz]"
// where it differs from the law; then the residents the run leaves out, with the reason.
// Built as the comparison's changes come (add()): only the care-level records' changes are
// kept.
class CareChangeWords {
  public:
    void add(RecordChange&& change);
    std::vector<std::string> lines(const std::vector<CarePreviewRow>& rows) const;
    // Whether the words read this field of a change beside the fields that changed (see
    // FieldWish): only the care levels' number, level and period.
    static bool reads(std::string_view table, std::string_view field);

  private:
    std::deque<RecordChange> kept_;
    std::map<std::int64_t, std::vector<const RecordChange*>> byResident_;
};

// Billing: per new service type its positions per grade with their prices, formulas and
// account assignments as counts; per resident (by station) the moved assignments, absences,
// specific positions and stays; the payers' positions; anything else in words.
// `positionCodes`: the short code of each billing position the client had before. Built as
// the comparison's changes come (add()): a change about a resident or payer becomes its
// sentence at once; only the copies' records (a few per service type) are kept until lines().
class BillingChangeWords {
  public:
    BillingChangeWords(const ResidentDirectory& residents,
                       const std::map<std::int64_t, std::string>& positionCodes);
    ~BillingChangeWords();
    void add(RecordChange&& change);
    // The lines, once: the residents' texts are moved into them.
    std::vector<std::string> lines();
    // Whether the words read this field of a change beside the fields that changed: without
    // an appendix, the comparison decodes no others (see FieldWish).
    static bool reads(std::string_view table, std::string_view field);

  private:
    class Copies;
    struct ResidentEntryText {
        int part;  // the order in which a resident's changes are told
        std::string text;
    };
    const ResidentDirectory& residents_;
    const std::map<std::int64_t, std::string>& positionCodes_;
    std::unique_ptr<Copies> copies_;
    std::deque<RecordChange> kept_;
    std::unordered_map<std::int64_t, std::vector<ResidentEntryText>> perResident_;
    std::vector<std::string> payers_, others_;
    std::string lastTable_;  // the table of the last change, and its part
    int lastTablePart_ = 0;
};

// Shared wording.
std::string periodText(const std::string& von, const std::string& bis);  // "03.01.-08.01.2017"
std::string amountText(const std::string& stored);                       // "1262" -> "1.262,00 €"
std::string gradeText(const std::string& code);                          // "G4" -> "Pflegegrad 4"

}  // namespace kelmora::app
