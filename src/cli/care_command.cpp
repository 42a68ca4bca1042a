/*
 * Drives the care-level conversion from the command line: it prepares the run, loads the care
 * overview and applies --select. It then applies the per-resident grade choices, deselections and
 * inclusions, and finally prints the law check, the preview or the list, or runs the conversion.
 * Grades are applied before --include because a row can only be marked once it has a valid level
 * or grade. Each resident is found by locating INTBNR in the overview's table, which moves that
 * table's cursor, so the cursor is reset to the first row before any output reads it.
 */
#include <map>
#include <set>

#include "app/care_overview.h"
#include "app/conversion_log.h"
#include "app/conversion_preview.h"
#include "care/grade_mapping.h"
#include "cli/care_command.h"
#include "cli/console_feedback.h"
#include "cli/preview_output.h"
#include "platform/local_time.h"

namespace kelmora::cli {
int runCare(const CareOptions& o, std::ostream& out, std::ostream& err) {
    RunContext ctx;
    if (int code = prepareRun(o.run, ctx, err,
                              o.list || o.preview || o.checkLaw ? Access::Read : Access::Write,
                              app::ProgramArea::Kind::CareLevels))
        return code;
    app::CareOverview overview(*ctx.session, ctx.clientDir, ctx.options.keyDate);
    if (Status s = overview.load(); !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 1;
    }
    // "proposed" leaves the selection as the overview loaded it; only the other three words change
    // it.
    if (o.select == "all")
        overview.selectAll();
    else if (o.select == "none")
        overview.selectNone();
    else if (o.select == "invert")
        overview.invertSelection();
    else if (o.select != "proposed") {
        err << "Fehler: --select erwartet proposed, all, none oder invert\n";
        return 2;
    }
    auto& mt = overview.table();
    // The row of resident `id` in the overview's order, or -1.
    auto rowOf = [&](const std::string& id) {
        auto found = mt.locate("INTBNR", {paradox::Value(id)});
        // position() is read right after a successful locate, so it is the found row; a failed
        // locate or a miss gives -1.
        return found.isOk() && found.value() ? mt.position() : -1;
    };
    auto notListed = [&](const std::string& id) {
        err << "Fehler: Betreuter " << id << " ist nicht in der Übersicht\n";
        return 2;
    };
    // As in the grid: choosing a grade marks a row that had none; a row without a grade
    // cannot be marked.
    for (const auto& pair : splitComma(o.grades)) {
        // An entry without '=' keeps the whole text as the id and passes an empty grade to
        // isCareGrade.
        const auto eq = pair.find('=');
        const std::string id = pair.substr(0, eq);
        const std::string grade = eq == std::string::npos ? "" : pair.substr(eq + 1);
        if (!care::isCareGrade(grade)) {
            err << "Fehler: \"" << pair << "\": erwartet wird ID=G1 bis ID=G5\n";
            return 2;
        }
        const int row = rowOf(id);
        // A false from chooseGrade is reported the same way as a resident missing from the
        // overview.
        if (row < 0 || !overview.chooseGrade(row, grade)) return notListed(id);
    }
    for (const auto& id : splitComma(o.deselect)) {
        const int row = rowOf(id);
        if (row < 0 || !overview.setMarked(row, false)) return notListed(id);
    }
    for (const auto& id : splitComma(o.include)) {
        const int row = rowOf(id);
        if (row < 0) return notListed(id);
        // setMarked refuses a row without a valid level or grade, so the message points to
        // --grade; with --grade 12=G3 --include 12 the grade is chosen first and the mark then
        // succeeds.
        if (!overview.setMarked(row, true)) {
            err << "Fehler: Betreuter " << id
                << " hat keine gültige Pflegestufe und keinen Pflegegrad: erst mit --grade " << id
                << "=G1 bis G5 einen Pflegegrad wählen\n";
            return 2;
        }
    }
    // The lookups above left the cursor on the last located row, so it is moved back to the first
    // before any output reads the table.
    mt.first();
    if (o.checkLaw)
        return emitPreview(filesOf(o.run), overview.lawCheckLines(ctx.options.client),
                           "Prüfliste zur Umstellung", o.pdfFile, out, err);
    if (o.preview)
        return emitPreview(
            filesOf(o.run),
            app::previewCareConversion({*ctx.session, ctx.clientDir, ctx.options.client,
                                        ctx.options.keyDate, platform::todayText()},
                                       mt, o.detail),
            "Vorschau der Umstellung der Pflegestufen", o.pdfFile, out, err);
    if (o.list) {
        const auto& fields = app::overviewListFields();
        // The header line comes from overviewListFields, with a tab before every field but the
        // first.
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
    // A failing check exits with 1 before ctx.work->run is called, so the conversion never starts.
    if (Status s = overview.checkBeforeRun(); !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 1;
    }
    const auto done = ctx.work->run(
        *ctx.session, app::RunKind::CareLevels, feedback, [&](LineLog& log, Feedback& held) {
            auto converted = overview.run(log, held, platform::todayText());
            if (converted.isOk() && o.outcome) o.outcome->converted = converted.value();
            return converted.status();
        });
    // An error shown through feedback turns even an ok status into exit code 1.
    return done.status.isOk() && !feedback.errorShown() ? 0 : 1;
}

}  // namespace kelmora::cli
