#pragma once
// Where the print menus of the conversion pages hand over to the reports. The wizard says
// which report the user chose and what it needs; the report module builds it and shows its
// preview (modal). Without a launcher the menu entries do nothing.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/environment.h"

namespace kelmora::data {
class Session;
}
namespace kelmora::app {
class CareOverview;
}

namespace kelmora::gui {

enum class ReportKind {
    OverviewCompressed,  // "Übersicht komprimiert"
    OverviewDetailed,    // "Übersicht detailliert"
    StationOverview,     // "Übersicht Pflegestufen o. Pflegegrade"
    Protocol,            // "Protokoll der Umstellung"
    Preview,             // "Vorschau der Umstellung": lines computed by the wizard
};

struct ReportRequest {
    ReportKind kind = ReportKind::Protocol;
    std::string programDir;      // with trailing separator
    std::string client;          // as typed on page 1
    std::string keyDate;         // the date of D1 when the entry was chosen, "dd.MM.yyyy"
    std::string stations = " ";  // station selection: one blank means all stations
    app::ProgramArea::Kind area = app::ProgramArea::Kind::CareLevels;
    // The protocol print: its title after "Ereignisprotokoll ", the log's directory and name.
    std::string protocolName, protocolDir, protocolFileName;
    // The preview: its title and lines.
    std::string previewTitle;
    std::vector<std::string> previewLines;
    data::Session* session = nullptr;         // the program's session
    app::CareOverview* careLevels = nullptr;  // page 2's overview and level query
    QWidget* parent = nullptr;                // the main window
};

using ReportLauncher = std::function<void(const ReportRequest&)>;

}  // namespace kelmora::gui
