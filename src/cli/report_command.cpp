/*
 * Builds one report and writes it as text or as a PDF. The options are checked first, and each
 * refusal gives exit code 2. Then the run is prepared. For protocol, the protocol print is built
 * for the chosen area; for the other kinds, the resident overview is loaded and the station or
 * care-grade overview is built from it. A failed build or write gives exit code 1, and so does any
 * error shown through the feedback.
 */
#include "cli/report_command.h"

#include <optional>

#include "app/care_overview.h"
#include "app/environment.h"
#include "app/output_file.h"
#include "cli/console_feedback.h"
#include "reports/care_grade_overview.h"
#include "reports/pdf_output.h"
#include "reports/protocol_print.h"
#include "reports/report_pages.h"
#include "reports/station_overview.h"

namespace kelmora::cli {

using reports::Report;

int runReport(const ReportOptions& o, std::ostream& out, std::ostream& err) {
    const bool overview = o.kind == "compressed" || o.kind == "detailed" || o.kind == "station";
    if (!overview && o.kind != "protocol") {
        err << "Fehler: report erwartet compressed, detailed, station oder protocol\n";
        return 2;
    }
    if (o.area != "care" && o.area != "billing") {
        err << "Fehler: --area erwartet care oder billing\n";
        return 2;
    }
    // Exactly one of --text and --pdf is required: the comparison is true when both are given or
    // neither is.
    if (o.text == !o.pdfFile.empty()) {
        err << "Fehler: report erwartet entweder --pdf DATEI oder --text\n";
        return 2;
    }
    if (!o.pdfFile.empty()) {
        if (Status s = app::checkPdfTarget(filesOf(o.run), o.pdfFile); !s.isOk()) {
            err << "Fehler: " << s.message() << "\n";
            return 2;
        }
    }
    RunContext ctx;
    // A nonzero code from preparing the run is passed through unchanged.
    if (int code = prepareRun(o.run, ctx, err)) return code;
    ConsoleFeedback feedback(out, err);

    std::optional<Report> report;
    if (o.kind == "protocol") {
        // Any area other than billing means care levels here, since the area was checked above.
        const auto area = o.area == "billing" ? app::ProgramArea::Kind::Billing
                                              : app::ProgramArea::Kind::CareLevels;
        report = reports::buildProtocolPrint(filesOf(ctx.options), ctx.options.programDir,
                                             ctx.options.client, area, feedback);
    } else {
        // The reports are called from the resident overview page, which has loaded it.
        app::CareOverview careOverview(*ctx.session, ctx.clientDir, ctx.options.keyDate);
        if (Status s = careOverview.load(); !s.isOk()) {
            err << "Fehler: " << s.message() << "\n";
            return 1;
        }
        // Starts as an ok but empty report; each branch overwrites it.
        Result<std::optional<Report>> built = std::optional<Report>();
        if (o.kind == "station") {
            reports::StationOverview builder(*ctx.session, careOverview.conversion(), ctx.clientDir,
                                             ctx.options.client, ctx.options.keyDate);
            built = builder.build(feedback);
        } else {
            reports::CareGradeOverview builder(*ctx.session, careOverview, ctx.clientDir,
                                               ctx.options.client, ctx.options.keyDate);
            built = builder.build(o.kind == "compressed" ? reports::OverviewMode::Compressed
                                                         : reports::OverviewMode::Detailed,
                                  feedback);
        }
        if (!built.isOk()) {
            err << "Fehler: " << built.status().message() << "\n";
            return 1;
        }
        report = std::move(built).value();
    }
    // This check covers both branches, because even an ok build can yield no report.
    if (!report) return 1;  // the user has been told why

    if (o.text) {
        out << reports::reportText(*report);
    } else if (Status s = reports::writeReportPdf(*report, o.pdfFile); !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 1;
    }
    // A report that was written still ends with 1 when an error was shown through the feedback.
    return feedback.errorShown() ? 1 : 0;
}

}  // namespace kelmora::cli
