#pragma once
// The wizard's report launcher: builds the chosen report and shows it in a modal, maximized
// print preview, from which the user prints or saves a PDF.

#include "core/feedback.h"
#include "gui/report_launcher.h"

namespace kelmora::gui {

ReportLauncher makeReportPreviewLauncher(Feedback& messages);

}  // namespace kelmora::gui
