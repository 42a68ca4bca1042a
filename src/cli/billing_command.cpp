/*
 * Drives the billing-scheme conversion from the command line: it checks the prefix, prepares the
 * run, fills the service-type list and applies the selection options. It then prints the law
 * check, the preview or the list, or runs the conversion. The selection (--select, then --deselect
 * and --include) is set on the list before any of those outputs, so each of them sees the same
 * marks. Read access is requested whenever the command only reports, and refused copies turn a
 * finished run into exit code 1.
 */
#include "cli/billing_command.h"

#include "app/conversion_log.h"
#include "app/conversion_preview.h"
#include "billing/billing_conversion.h"
#include "billing/law_check.h"
#include "cli/console_feedback.h"
#include "cli/preview_output.h"
#include "platform/local_time.h"

namespace kelmora::cli {
int runBilling(const BillingCommandOptions& o, std::ostream& out, std::ostream& err) {
    // An empty prefix is bad usage and is refused before any table is opened.
    if (o.prefix.empty()) {
        err << "Fehler: " << billing::kPrefixMissing << "\n";
        return 2;
    }
    RunContext ctx;
    // A nonzero code from prepareRun is passed on unchanged.
    if (int code = prepareRun(o.run, ctx, err,
                              o.list || o.preview || o.checkLaw ? Access::Read : Access::Write,
                              app::ProgramArea::Kind::Billing))
        return code;
    billing::ServiceTypeList list(*ctx.session, ctx.clientDir);
    if (Status s = list.checkPrefix(o.prefix); !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 2;
    }
    auto filled = list.fill(o.prefix);
    if (!filled.isOk()) {
        err << "Fehler: " << filled.status().message() << "\n";
        return 1;
    }
    // A prefix already in use is reported as bad input (2), whereas a failed fill counts as a
    // failed run (1).
    if (filled.value() == billing::ServiceTypeList::Fill::PrefixInUse) {
        err << "Fehler: " << list.prefixInUseMessage() << "\n";
        return 2;
    }
    // Everything is selected first, so an empty --select or "all" keeps that state, and "none" or
    // "invert" work from the full selection.
    list.selectAll();
    if (o.select == "none")
        list.selectNone();
    else if (o.select == "invert")
        list.invertSelection();
    else if (!o.select.empty() && o.select != "all") {
        err << "Fehler: --select erwartet all, none oder invert\n";
        return 2;
    }
    auto& rows = list.rows();
    // --deselect writes N before --include writes J, so a short name given in both lists ends up
    // included.
    for (const auto& [names, mark] : {std::pair{o.deselect, "N"}, std::pair{o.include, "J"}}) {
        for (const auto& kbz : splitComma(names)) {
            // A list without open rows finds nothing, so every named short name then fails with
            // exit 2.
            auto found =
                rows.isOpen() ? rows.locate("KBZ", {paradox::Value(kbz)}) : Result<bool>(false);
            if (!found.isOk() || !found.value()) {
                err << "Fehler: Leistungsart " << kbz << " ist nicht in der Liste\n";
                return 2;
            }
            // Each mark is written through edit, setText and post; a failure at any of these steps
            // stops with 1.
            if (!rows.edit().isOk() || !rows.setText("X", mark).isOk() || !rows.post().isOk())
                return 1;
        }
    }
    if (o.checkLaw)
        return emitPreview(
            filesOf(o.run),
            billing::billingLawCheckLines(*ctx.session, ctx.clientDir, ctx.options.client,
                                          ctx.options.keyDate, list, o.prefix),
            "Prüfliste zur Umstellung des Abrechnungsschemas", o.pdfFile, out, err);
    if (o.preview)
        return emitPreview(
            filesOf(o.run),
            app::previewBillingConversion({*ctx.session, ctx.clientDir, ctx.options.client,
                                           ctx.options.keyDate, platform::todayText()},
                                          list, {o.prefix, o.keepTexts, o.adjustTexts}, o.detail),
            "Vorschau der Umstellung des Abrechnungsschemas", o.pdfFile, out, err);
    // Printed after the selection, so column X shows the marks the run would use.
    if (o.list) {
        out << "INTNR\tKBZ\tNAME\tKALPOS\tX\n";
        if (rows.isOpen())
            for (rows.first(); !rows.eof(); rows.next())
                out << rows.text("INTNR").value() << "\t" << rows.text("KBZ").value() << "\t"
                    << rows.text("NAME").value() << "\t" << rows.text("KALPOS").value() << "\t"
                    << rows.text("X").value() << "\n";
        return 0;
    }
    ConsoleFeedback feedback(out, err);
    billing::BillingConversion conversion(*ctx.session, ctx.clientDir, ctx.options.client,
                                          ctx.options.keyDate, platform::todayText(),
                                          {o.prefix, o.keepTexts, o.adjustTexts});
    // A failing check exits with 1 before ctx.work->run is called.
    if (Status s = conversion.checkBeforeRun(list); !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 1;
    }
    int refused = 0;
    const auto done = ctx.work->run(
        *ctx.session, app::RunKind::Billing, feedback, [&](LineLog& log, Feedback& held) {
            auto result = conversion.run(list, log, held);
            // refused is captured for the exit code even when no outcome pointer was given.
            if (result.isOk()) refused = result.value().refused;
            if (result.isOk() && o.outcome)
                *o.outcome = {result.value().converted, result.value().refused};
            return result.status();
        });
    if (!done.status.isOk() || feedback.errorShown()) return 1;
    // A run that finished but refused at least one copy still exits with 1.
    return refused > 0 ? 1 : 0;
}

}  // namespace kelmora::cli
