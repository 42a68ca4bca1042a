#include "cli/report_command.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>
#include <optional>

#include "app/environment.h"
#include "app/output_file.h"
#include "care/care_conversion.h"
#include "cli/console_feedback.h"
#include "reports/care_grade_overview.h"
#include "reports/protocol_print.h"
#include "reports/report_painter.h"
#include "reports/station_overview.h"

namespace kelmora::cli {

using reports::Report;

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

// The offscreen platform complains about a missing XDG_RUNTIME_DIR, which a command line
// never needs; stderr carries only the command's own messages.
void quietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QStringLiteral("QStandardPaths:"))) return;
    if (qtDefaultHandler) qtDefaultHandler(type, context, text);
}

}  // namespace

std::unique_ptr<QCoreApplication> makeCliApplication(int& argc, char** argv) {
    // Reports and everything written as a PDF (previews, the Prüfliste) need fonts.
    bool report = false;
    for (int i = 1; i < argc; ++i)
        report = report || std::strcmp(argv[i], "report") == 0 ||
                 std::strncmp(argv[i], "--pdf", 5) == 0;
    if (!report) return std::make_unique<QCoreApplication>(argc, argv);
    // The command line never shows a window: fonts and PDF output need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qtDefaultHandler = qInstallMessageHandler(quietQtMessages);
    return std::make_unique<QGuiApplication>(argc, argv);
}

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
    if (o.text == !o.pdfFile.empty()) {
        err << "Fehler: report erwartet entweder --pdf DATEI oder --text\n";
        return 2;
    }
    if (!o.pdfFile.empty()) {
        if (Status s = app::checkPdfTarget(o.pdfFile); !s.isOk()) {
            err << "Fehler: " << s.message() << "\n";
            return 2;
        }
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << "Fehler: Berichte brauchen eine QGuiApplication\n";
        return 1;
    }
    RunContext ctx;
    if (int code = prepareRun(o.run, ctx, err)) return code;
    ConsoleFeedback feedback(out, err);

    std::optional<Report> report;
    if (o.kind == "protocol") {
        const auto area = o.area == "billing" ? app::ProgramArea::Kind::Billing
                                              : app::ProgramArea::Kind::CareLevels;
        report =
            reports::buildProtocolPrint(ctx.options.programDir, ctx.options.client, area, feedback);
    } else {
        // The reports are called from the resident overview page, which has loaded it.
        care::CareLevelConversion conversion(*ctx.session, ctx.clientDir, ctx.options.keyDate);
        if (Status s = conversion.loadOverview(); !s.isOk()) {
            err << "Fehler: " << s.message() << "\n";
            return 1;
        }
        Result<std::optional<Report>> built = std::optional<Report>();
        if (o.kind == "station") {
            reports::StationOverview builder(*ctx.session, conversion, ctx.clientDir,
                                             ctx.options.client, ctx.options.keyDate);
            built = builder.build(feedback);
        } else {
            reports::CareGradeOverview builder(*ctx.session, conversion, ctx.clientDir,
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
    if (!report) return 1;  // the user has been told why

    if (o.text) {
        out << reports::reportText(*report);
    } else if (Status s = reports::writeReportPdf(*report, o.pdfFile); !s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        return 1;
    }
    return feedback.errorShown() ? 1 : 0;
}

}  // namespace kelmora::cli
