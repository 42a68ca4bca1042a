#include "app/conversion_preview.h"

#include "app/preview.h"
#include "data/field_text.h"

namespace kelmora::app {
namespace {

// The run's log lines and messages stay inside the preview.
class Quiet final : public LineLog, public Feedback {
  public:
    bool write(const std::string&) override { return true; }
    void message(Severity severity, const std::string& text) override {
        if (severity == Severity::Error && error.empty()) error = text;
    }
    void progressStarted(int) override {}
    void progressAdvanced(int) override {}
    void progressFinished() override {}
    void logLineWritten(const std::string&) override {}
    std::string error;
};

// The text of a field of row `row` of an in-memory table.
std::string cell(const data::MemTable& table, int row, const char* field) {
    const int f = table.fieldIndex(field);
    return f < 0 ? std::string() : data::valueAsText(table.at(row, f));
}

// Copies the value of `field` from each row of `from` to the row of `to` with the same `key`.
Status copyMarks(const data::MemTable& from, data::MemTable& to, const char* key,
                 const std::vector<const char*>& fields) {
    std::map<std::string, int> rows;
    for (int i = 0; i < static_cast<int>(from.recordCount()); ++i) rows[cell(from, i, key)] = i;
    for (to.first(); !to.eof(); to.next()) {
        auto found = rows.find(to.text(key).value());
        if (found == rows.end()) continue;
        KELMORA_RETURN_IF_ERROR(to.edit());
        for (const char* field : fields)
            KELMORA_RETURN_IF_ERROR(to.setText(field, cell(from, found->second, field)));
        KELMORA_RETURN_IF_ERROR(to.post());
    }
    to.first();
    return Status::ok();
}

// `inPlace`: what the run logged of records it changed in place because they begin on the
// key date, shown first so that no one mistakes them for a closed record.
Result<std::vector<std::string>> describe(const PreviewPlace& place, ScratchClient& scratch,
                                          const std::string& heading,
                                          const std::vector<std::string>& inPlace) {
    KELMORA_ASSIGN_OR_RETURN(
        const Comparison comparison,
        compareClients(scratch.session(), place.clientDir, scratch.clientDir(), {"Uhrzeit"}));
    KELMORA_ASSIGN_OR_RETURN(const auto names, residentNames(place.session, place.clientDir));
    std::vector<std::string> lines = previewLines(heading, comparison, names);
    if (!inPlace.empty()) {
        std::vector<std::string> notes = {"Ohne Nachfolger umgestellt (" +
                                          std::to_string(inPlace.size()) + "):"};
        for (const auto& line : inPlace) notes.push_back("  " + line);
        notes.push_back("");
        lines.insert(lines.begin() + 3, notes.begin(), notes.end());
    }
    return lines;
}

std::string headingFor(const std::string& what, const PreviewPlace& place) {
    return "Vorschau " + what + " für Mandant " + place.client + " zum Stichtag " + place.keyDate;
}

}  // namespace

Result<std::vector<std::string>> previewCareConversion(const PreviewPlace& place,
                                                       const data::MemTable& overview) {
    const auto& config = place.session.config();
    KELMORA_ASSIGN_OR_RETURN(auto scratch,
                             ScratchClient::create(config.privateDir, place.clientDir, place.client,
                                                   config.tablePassword));
    care::CareLevelConversion conversion(scratch->session(), scratch->clientDir(), place.keyDate);
    KELMORA_RETURN_IF_ERROR(conversion.loadOverview());
    KELMORA_RETURN_IF_ERROR(conversion.checkBeforeRun());
    if (overview.isOpen())
        KELMORA_RETURN_IF_ERROR(
            copyMarks(overview, conversion.overview(), "INTBNR", {"PGrad", "Umstellen"}));
    Quiet quiet;
    KELMORA_RETURN_IF_ERROR(conversion.run(quiet, quiet, place.today).status());
    return describe(place, *scratch, headingFor("der Umstellung der Pflegestufen", place),
                    conversion.runNotes());
}

Result<std::vector<std::string>> previewBillingConversion(const PreviewPlace& place,
                                                          const billing::ServiceTypeList& list,
                                                          const billing::BillingOptions& options) {
    const auto& config = place.session.config();
    KELMORA_ASSIGN_OR_RETURN(auto scratch,
                             ScratchClient::create(config.privateDir, place.clientDir, place.client,
                                                   config.tablePassword));
    billing::ServiceTypeList copy(scratch->session(), scratch->clientDir());
    KELMORA_ASSIGN_OR_RETURN(const auto filled, copy.fill(options.prefix));
    if (filled != billing::ServiceTypeList::Fill::Filled)
        return Status::error("Die Leistungsarten von Mandant " + place.client +
                             " lassen sich mit dem Präfix \"" + options.prefix +
                             "\" nicht umstellen.");
    if (list.rows().isOpen())
        KELMORA_RETURN_IF_ERROR(copyMarks(list.rows(), copy.rows(), "INTNR", {"X"}));
    billing::BillingConversion conversion(scratch->session(), scratch->clientDir(), place.client,
                                          place.keyDate, place.today, options);
    KELMORA_RETURN_IF_ERROR(conversion.checkBeforeRun(copy));
    Quiet quiet;
    KELMORA_ASSIGN_OR_RETURN(const auto result, conversion.run(copy, quiet, quiet));
    return describe(place, *scratch, headingFor("der Umstellung des Abrechnungsschemas", place),
                    result.inPlace);
}

}  // namespace kelmora::app
