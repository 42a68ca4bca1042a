#include "app/conversion_preview.h"

#include <algorithm>
#include <optional>

#include "app/preview.h"
#include "app/preview_words.h"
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
        // Most rows keep what was loaded: only those the user changed are edited.
        const bool same = std::all_of(fields.begin(), fields.end(), [&](const char* field) {
            return to.text(field).value() == cell(from, found->second, field);
        });
        if (same) continue;
        KELMORA_RETURN_IF_ERROR(to.edit());
        for (const char* field : fields)
            KELMORA_RETURN_IF_ERROR(to.setText(field, cell(from, found->second, field)));
        KELMORA_RETURN_IF_ERROR(to.post());
    }
    to.first();
    return Status::ok();
}

// The preview's lines around what the run does in words. `inPlace`: what the run logged of
// records it changed in place because they begin on the key date, shown first so that no one
// mistakes them for a closed record.
std::vector<std::string> assemble(const std::string& heading,
                                  const std::vector<TableSummary>& tables,
                                  const std::vector<std::string>& inPlace,
                                  std::vector<std::string> words,
                                  std::optional<std::vector<std::string>> appendix) {
    std::vector<std::string> lines = {heading,
                                      "Vorschau: nichts davon ist geschrieben. Die Umstellung "
                                      "mit denselben Angaben ändert genau das Folgende.",
                                      ""};
    if (!inPlace.empty()) {
        lines.push_back("Ohne Nachfolger umgestellt (" + std::to_string(inPlace.size()) + "):");
        for (const auto& line : inPlace) lines.push_back("  " + line);
        lines.push_back("");
    }
    lines.insert(lines.end(), std::make_move_iterator(words.begin()),
                 std::make_move_iterator(words.end()));
    words = {};
    for (auto& line : countLines(tables)) lines.push_back(std::move(line));
    if (appendix) {
        lines.push_back("");
        lines.insert(lines.end(), std::make_move_iterator(appendix->begin()),
                     std::make_move_iterator(appendix->end()));
    }
    return lines;
}

// After the run: the copy's session ends (its tables leave memory) before the copy is
// compared with the client one table at a time; each change goes to the words as it is
// found, and to the appendix when there is one.
// Without an appendix, only the fields `wordsRead` names are decoded beside those that
// changed (an empty one: all).
template <typename Words>
Result<std::vector<TableSummary>> compareWithScratch(const PreviewPlace& place,
                                                     ScratchClient& scratch, Words& words,
                                                     std::optional<DetailLines>& appendix,
                                                     const FieldWish& wordsRead = {}) {
    platform::FileSystem& fs = scratch.session().fileSystem();
    scratch.endSession();
    return compareClients(
        fs, place.session.config().tablePassword, place.clientDir, scratch.clientDir(), {"Uhrzeit"},
        [&](RecordChange&& change) {
            if (appendix) appendix->add(change);
            words.add(std::move(change));
        },
        appendix ? FieldWish() : wordsRead);
}

std::string headingFor(const std::string& what, const PreviewPlace& place) {
    return "Vorschau " + what + " für Mandant " + place.client + " zum Stichtag " + place.keyDate;
}

// What a run on the copy leaves for the lines, once the conversion that made it is gone
// (with it the cursors that kept the copy's tables loaded).
struct CareRunOnCopy {
    std::vector<CarePreviewRow> rows;
    std::vector<std::string> inPlace;
};

Result<CareRunOnCopy> runCareOnCopy(const PreviewPlace& place, const data::MemTable& overview,
                                    ScratchClient& scratch) {
    // The overview the user sees, marks and grades as set, was loaded from the same tables as
    // the copy holds: the run on the copy takes its rows as they stand instead of listing the
    // copy again (without one, the copy is listed as the wizard would).
    CareOverview onCopy(scratch.session(), scratch.clientDir(), place.keyDate);
    KELMORA_RETURN_IF_ERROR(overview.isOpen() ? onCopy.conversion().open() : onCopy.load());
    const data::MemTable* mt = overview.isOpen() ? &overview : &onCopy.table();
    care::CareLevelConversion* conversion = &onCopy.conversion();
    KELMORA_RETURN_IF_ERROR(conversion->checkBeforeRun());
    const std::vector<care::ResidentChoice> choices = overviewChoices(*mt);
    KELMORA_ASSIGN_OR_RETURN(const std::vector<bool> lawDiffers,
                             conversion->differingFromLaw(choices));
    CareRunOnCopy done;
    done.rows.reserve(mt->recordCount());
    for (int i = 0; i < static_cast<int>(mt->recordCount()); ++i) {
        CarePreviewRow row;
        const auto& number = mt->at(i, mt->fieldIndex("INTBNR"));
        row.resident = number.is<std::int64_t>() ? number.as<std::int64_t>() : -1;
        row.number = cell(*mt, i, "BNR");
        row.name = cell(*mt, i, "BName") + ", " + cell(*mt, i, "BVorname");
        row.station = cell(*mt, i, "BStationKBZ");
        row.level = cell(*mt, i, "PStufe");
        row.eak = cell(*mt, i, "EAK") == "Y";
        row.proposed = cell(*mt, i, "Vorschlag");
        row.grade = cell(*mt, i, "PGrad");
        row.marked = cell(*mt, i, "Umstellen") == "Y";
        row.differsFromLaw = lawDiffers[static_cast<std::size_t>(i)];
        done.rows.push_back(std::move(row));
    }
    Quiet quiet;
    KELMORA_RETURN_IF_ERROR(conversion->run(choices, quiet, quiet, place.today).status());
    done.inPlace = conversion->runNotes();
    return done;
}

struct BillingRunOnCopy {
    ResidentDirectory residents;
    std::map<std::int64_t, std::string> codes;
    std::vector<std::string> inPlace;
};

Result<BillingRunOnCopy> runBillingOnCopy(const PreviewPlace& place,
                                          const billing::ServiceTypeList& list,
                                          const billing::BillingOptions& options,
                                          ScratchClient& scratch) {
    billing::ServiceTypeList copy(scratch.session(), scratch.clientDir());
    KELMORA_ASSIGN_OR_RETURN(const auto filled, copy.fill(options.prefix));
    if (filled != billing::ServiceTypeList::Fill::Filled)
        return Status::error("Die Leistungsarten von Mandant " + place.client +
                             " lassen sich mit dem Präfix \"" + options.prefix +
                             "\" nicht umstellen.");
    if (list.rows().isOpen())
        KELMORA_RETURN_IF_ERROR(copyMarks(list.rows(), copy.rows(), "INTNR", {"X"}));
    billing::BillingConversion conversion(scratch.session(), scratch.clientDir(), place.client,
                                          place.keyDate, place.today, options);
    KELMORA_RETURN_IF_ERROR(conversion.checkBeforeRun(copy));
    BillingRunOnCopy done;
    // Codes as they are before the run, read from the copy, whose session loads these tables
    // for the run anyway (the caller's session would keep them loaded).
    KELMORA_ASSIGN_OR_RETURN(done.codes, positionCodes(scratch.session(), scratch.clientDir()));
    Quiet quiet;
    KELMORA_ASSIGN_OR_RETURN(auto result, conversion.run(copy, quiet, quiet));
    done.inPlace = std::move(result.inPlace);
    // The residents' numbers, names and stations, which the run leaves as they were: read
    // after it, so that they are not held beside everything the run holds.
    KELMORA_ASSIGN_OR_RETURN(done.residents,
                             residentDirectory(scratch.session(), scratch.clientDir()));
    return done;
}

// The client's copy in the session's private directory.
Result<std::unique_ptr<ScratchClient>> scratchCopyOf(const PreviewPlace& place) {
    const auto& config = place.session.config();
    return ScratchClient::create(place.session.fileSystem(), config.privateDir, place.clientDir,
                                 place.client, config.tablePassword);
}

}  // namespace

Result<std::vector<std::string>> previewCareConversion(const PreviewPlace& place,
                                                       const data::MemTable& overview,
                                                       bool detail) {
    KELMORA_ASSIGN_OR_RETURN(auto scratch, scratchCopyOf(place));
    KELMORA_ASSIGN_OR_RETURN(const auto done, runCareOnCopy(place, overview, *scratch));
    CareChangeWords words;
    std::optional<DetailLines> appendix;
    if (detail) appendix.emplace();
    KELMORA_ASSIGN_OR_RETURN(const auto tables, compareWithScratch(place, *scratch, words, appendix,
                                                                   &CareChangeWords::reads));
    return assemble(headingFor("der Umstellung der Pflegestufen", place), tables, done.inPlace,
                    words.lines(done.rows),
                    appendix ? std::optional(appendix->take()) : std::nullopt);
}

Result<std::vector<std::string>> previewBillingConversion(const PreviewPlace& place,
                                                          const billing::ServiceTypeList& list,
                                                          const billing::BillingOptions& options,
                                                          bool detail) {
    KELMORA_ASSIGN_OR_RETURN(auto scratch, scratchCopyOf(place));
    KELMORA_ASSIGN_OR_RETURN(const auto done, runBillingOnCopy(place, list, options, *scratch));
    BillingChangeWords words(done.residents, done.codes);
    std::optional<DetailLines> appendix;
    if (detail) appendix.emplace();
    KELMORA_ASSIGN_OR_RETURN(const auto tables, compareWithScratch(place, *scratch, words, appendix,
                                                                   &BillingChangeWords::reads));
    return assemble(headingFor("der Umstellung des Abrechnungsschemas", place), tables,
                    done.inPlace, words.lines(),
                    appendix ? std::optional(appendix->take()) : std::nullopt);
}

}  // namespace kelmora::app
