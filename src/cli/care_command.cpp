#include <map>
#include <set>

#include "app/conversion_log.h"
#include "app/conversion_preview.h"
#include "care/care_conversion.h"
#include "cli/care_command.h"
#include "cli/console_feedback.h"
#include "cli/preview_output.h"
#include "core/local_time.h"

namespace kelmora::cli {
namespace {

// Sets a field of the overview row of resident `id`; false when the resident is not listed.
bool setRow(data::MemTable& mt, const std::string& id, const std::string& field,
            const std::string& value) {
    auto found = mt.locate("INTBNR", {paradox::Value(id)});
    if (!found.isOk() || !found.value()) return false;
    return mt.edit().isOk() && mt.setText(field, value).isOk() && mt.post().isOk();
}

}  // namespace

int runCare(const CareOptions& o, std::ostream& out, std::ostream& err) {
    RunContext ctx;
    if (int code = prepareRun(o.run, ctx, err,
                              o.list || o.preview || o.checkLaw ? Access::Read : Access::Write,
                              app::ProgramArea::Kind::CareLevels))
        return code;
    care::CareLevelConversion conversion(*ctx.session, ctx.clientDir, ctx.options.keyDate);
    if (Status s = conversion.loadOverview(); !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 1;
    }
    if (o.select == "all")
        conversion.selectAll();
    else if (o.select == "none")
        conversion.selectNone();
    else if (o.select == "invert")
        conversion.invertSelection();
    else if (o.select != "proposed") {
        err << "Fehler: --select erwartet proposed, all, none oder invert\n";
        return 2;
    }
    auto& mt = conversion.overview();
    for (const auto& [list, mark] : {std::pair{o.deselect, "N"}, std::pair{o.include, "Y"}}) {
        for (const auto& id : splitComma(list)) {
            if (!setRow(mt, id, "Umstellen", mark)) {
                err << "Fehler: Betreuter " << id << " ist nicht in der Übersicht\n";
                return 2;
            }
        }
    }
    for (const auto& pair : splitComma(o.grades)) {
        const auto eq = pair.find('=');
        const std::string id = pair.substr(0, eq);
        const std::string grade = eq == std::string::npos ? "" : pair.substr(eq + 1);
        if (grade.size() != 2 || grade[0] != 'G' || grade[1] < '1' || grade[1] > '5') {
            err << "Fehler: \"" << pair << "\": erwartet wird ID=G1 bis ID=G5\n";
            return 2;
        }
        if (!setRow(mt, id, "PGrad", grade)) {
            err << "Fehler: Betreuter " << id << " ist nicht in der Übersicht\n";
            return 2;
        }
    }
    if (o.checkLaw)
        return emitPreview(conversion.lawCheckLines(ctx.options.client), "Prüfliste zur Umstellung",
                           o.pdfFile, out, err);
    if (o.preview)
        return emitPreview(
            app::previewCareConversion(
                {*ctx.session, ctx.clientDir, ctx.options.client, ctx.options.keyDate, todayText()},
                mt),
            "Vorschau der Umstellung der Pflegestufen", o.pdfFile, out, err);
    if (o.list) {
        const auto& fields = care::overviewListFields();
        for (std::size_t i = 0; i < fields.size(); ++i) out << (i ? "\t" : "") << fields[i];
        out << "\n";
        for (mt.first(); !mt.eof(); mt.next()) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                out << (i ? "\t" : "") << mt.text(fields[i]).value();
            out << "\n";
        }
        return 0;
    }
    ConsoleFeedback feedback(out, err);
    if (Status s = conversion.checkBeforeRun(); !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 1;
    }
    app::ConversionLog log(ctx.options.programDir, ctx.options.client, feedback);
    app::RunGuard guard(*ctx.session, clientPlace(ctx), "Pflegestufen", log);
    const Status done = app::runAllOrNothing(guard, feedback, [&] {
        if (!ctx.ignoredSuiteLocks.empty())
            log.write(app::suiteLocksIgnoredLine(ctx.ignoredSuiteLocks));
        auto converted = conversion.run(log, feedback, todayText());
        if (converted.isOk() && o.outcome) o.outcome->converted = converted.value();
        return converted.status();
    });
    log.finish();
    return done.isOk() && !feedback.errorShown() ? 0 : 1;
}

}  // namespace kelmora::cli
