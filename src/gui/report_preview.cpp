/*
 * Turns a ReportRequest into a report and either shows it in a maximized print preview or writes
 * it as a PDF. Both launchers share buildRequested, which picks the report builder by kind. A
 * failed Result is shown as an error message, and an empty optional means there is nothing to
 * show. Every PDF target goes through checkPdfTarget first, both in the preview's paint callback
 * and in the PDF launcher.
 */
#include "gui/report_preview.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

#include "app/output_file.h"
#include "reports/care_grade_overview.h"
#include "reports/pdf_output.h"
#include "reports/protocol_print.h"
#include "reports/report_painter.h"
#include "reports/station_overview.h"

namespace kelmora::gui {

QString printDocumentName(const std::string& title) {
    QString name = QString::fromStdString(title);
    // Example: "KMV.curo/KMV.velbo" becomes "KMV.curo-KMV.velbo". Control characters below 0x20
    // also become "-", and leading and trailing blanks are trimmed.
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20) c = '-';
    return name.trimmed();
}

namespace {

void preview(platform::FileSystem& files, const reports::Report& report, QWidget* parent,
             Feedback& messages) {
    QPrinter printer(QPrinter::HighResolution);
    reports::setReportPageLayout(printer);
    printer.setDocName(printDocumentName(report.title));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QString::fromStdString(report.title));
    // The lambda captures references. They stay valid because the dialog runs and is destroyed
    // within this call.
    QObject::connect(
        &dialog, &QPrintPreviewDialog::paintRequested, [&files, &report, &messages](QPrinter* p) {
            // Printing into a file must not replace a table or another document.
            if (!p->outputFileName().isEmpty()) {
                Status s = app::checkPdfTarget(files, p->outputFileName().toStdString());
                if (!s.isOk()) {
                    messages.message(Severity::Error, s.message());
                    // The painter is never opened, so the report is not painted into the refused
                    // file.
                    return;
                }
            }
            QPainter painter(p);
            reports::paintReport(report, painter, *p);
        });
    // Maximized also where no window manager honours the state: the screen's free area.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.setGeometry(screen->availableGeometry());
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.exec();
}

// The report a request asks for, built as the print menu does; nothing when there is none
// (the user has been told why).
Result<std::optional<reports::Report>> buildRequested(platform::FileSystem& files,
                                                      const ReportRequest& r, Feedback& messages) {
    // Starts as an empty optional, so a kind the switch does not match yields nothing rather than
    // an error.
    Result<std::optional<reports::Report>> built = std::optional<reports::Report>();
    const std::string clientDir = r.programDir + r.client;
    switch (r.kind) {
        case ReportKind::OverviewCompressed:
        case ReportKind::OverviewDetailed:
            // The overviews need the session and page 2's overview. Without them the function
            // returns an empty optional and builds nothing.
            if (!r.session || !r.careLevels) return std::optional<reports::Report>();
            built = reports::CareGradeOverview(*r.session, *r.careLevels, clientDir, r.client,
                                               r.keyDate)
                        .build(r.kind == ReportKind::OverviewCompressed
                                   ? reports::OverviewMode::Compressed
                                   : reports::OverviewMode::Detailed,
                               messages);
            break;
        case ReportKind::StationOverview:
            if (!r.session || !r.careLevels) return std::optional<reports::Report>();
            // The station overview takes only the conversion from the care-level overview.
            built = reports::StationOverview(*r.session, r.careLevels->conversion(), clientDir,
                                             r.client, r.keyDate)
                        .build(messages);
            break;
        case ReportKind::Preview:
            built = std::optional<reports::Report>(
                reports::buildTextReport(r.previewTitle, r.previewLines, true));
            break;
        case ReportKind::Protocol:
            built = std::optional<reports::Report>(reports::buildProtocolPrint(
                files, r.protocolName, r.protocolDir, r.protocolFileName, messages));
            break;
    }
    return built;
}

}  // namespace

ReportLauncher makeReportPreviewLauncher(platform::FileSystem& files, Feedback& messages) {
    // files and messages are captured by reference, so both must outlive the returned launcher.
    return [&files, &messages](const ReportRequest& r) {
        Result<std::optional<reports::Report>> built = buildRequested(files, r, messages);
        if (!built.isOk()) {
            messages.message(Severity::Error, built.status().message());
            return;
        }
        // An empty optional shows no dialog at all.
        if (built.value()) preview(files, *built.value(), r.parent, messages);
    };
}

ReportLauncher makeReportPdfLauncher(platform::FileSystem& files, Feedback& messages,
                                     std::string pdfFile, bool& written) {
    // pdfFile is copied into the lambda. written is a reference that the caller reads after
    // calling the launcher.
    return [&files, &messages, pdfFile, &written](const ReportRequest& r) {
        Result<std::optional<reports::Report>> built = buildRequested(files, r, messages);
        if (!built.isOk()) {
            messages.message(Severity::Error, built.status().message());
            return;
        }
        // When nothing is built, written is left untouched, so the caller sees whatever value it
        // set before.
        if (!built.value()) return;
        if (Status s = app::checkPdfTarget(files, pdfFile); !s.isOk()) {
            messages.message(Severity::Error, s.message());
            return;
        }
        const Status s = reports::writeReportPdf(*built.value(), pdfFile);
        if (!s.isOk()) messages.message(Severity::Error, s.message());
        // written is set only after a write attempt: true on success, false when writeReportPdf
        // failed. An earlier error returns without touching it.
        written = s.isOk();
    };
}

}  // namespace kelmora::gui
