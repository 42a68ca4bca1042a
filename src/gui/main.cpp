// kelmora: the conversion wizard. It runs beside the suite's programs; --program-dir names
// another suite directory than the one the program lies in.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <iostream>
#include <string>

#include "app/environment.h"
#include "gui/care_page.h"
#include "gui/main_form.h"
#include "gui/message_feedback.h"
#include "gui/report_preview.h"
#include "gui/wizard_texts.h"
#include "platform/local_time.h"
#include "platform/process.h"

namespace {

// Asked for help, the wizard answers before it needs a window: without a display the
// QApplication could not even start.
bool helpAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "--help-all") return true;
    }
    return false;
}

// The self-test's messages go to the console (a box would wait for a user).
class ConsoleMessages final : public kelmora::Feedback {
  public:
    void message(kelmora::Severity severity, const std::string& text) override {
        std::cerr << (severity == kelmora::Severity::Error ? "Fehler: " : "") << text << "\n";
        errors += severity == kelmora::Severity::Error;
    }
    void progressStarted(int) override {}
    void progressAdvanced(int) override {}
    void progressFinished() override {}
    void logLineWritten(const std::string&) override {}
    int errors = 0;
};

// The wizard on this machine, without a user: its window with the platform's own plugin,
// page 1 to page 2 of client 9999, the compressed overview written as a PDF through the
// report code of the print menu. Reads only; exit 0 when the PDF was written.
int selfTest(const std::string& programDir, const std::string& pdfFile) {
    kelmora::platform::attachToParentConsole();
    ConsoleMessages messages;
    bool written = false;
    const auto disk = kelmora::platform::makeLocalFileSystem();
    kelmora::gui::MainForm form(
        *disk, {programDir, {}}, messages,
        kelmora::gui::makeReportPdfLauncher(*disk, messages, pdfFile, written));
    if (!form.started()) return 1;
    form.show();
    // Where the documentation wants pictures of the pages: grabbed on the way.
    const QString shots = qEnvironmentVariable("KELMORA_SELBSTTEST_BILDER");
    auto shoot = [&](const char* name) {
        if (!shots.isEmpty()) form.grab().save(QDir(shots).filePath(name));
    };
    QTimer::singleShot(0, &form, [&] {
        shoot("wizard-wine-page1.png");
        if (auto* next = form.findChild<QPushButton*>("W1")) next->click();
        QCoreApplication::processEvents();
        shoot("wizard-wine-page2.png");
        if (form.pages()->currentWidget() == form.carePage())
            form.carePage()->overviewCompressed()->trigger();
        else
            messages.message(kelmora::Severity::Error, "Seite 2 wurde nicht erreicht.");
        QCoreApplication::exit(written && messages.errors == 0 ? 0 : 1);
    });
    const int code = QApplication::exec();
    if (code == 0) std::cout << "Selbsttest bestanden: " << pdfFile << "\n";
    std::cout.flush();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (helpAsked(argc, argv)) {
        kelmora::platform::attachToParentConsole();  // a Windows program without its own console
        std::cout
            << "Aufruf: kelmora [--program-dir VERZEICHNIS]\n"
               "Der Assistent zur Umstellung von Pflegestufen auf Pflegegrade und des\n"
               "Abrechnungsschemas (KMV.curo, KMV.velbo).\n\n"
               "  --program-dir VERZEICHNIS  das Programmverzeichnis der Suite (Vorgabe: das\n"
               "                             Verzeichnis, in dem kelmora liegt)\n"
               "  --selbsttest DATEI.pdf     prüft den Assistenten auf diesem Rechner: öffnet\n"
               "                             Mandant 9999 zum 01.01.2017, geht auf Seite 2 und\n"
               "                             schreibt die Übersicht komprimiert als PDF; ändert\n"
               "                             nichts an den Tabellen\n"
               "  -h, --help                 diese Hilfe\n\n"
               "Ohne Bildschirm laufen dieselben Umstellungen mit kelmora-cli (kelmora-cli "
               "--help).\n";
        std::cout.flush();
        return 0;
    }
    QApplication app(argc, argv);
    kelmora::gui::speakGerman(app);
    kelmora::gui::addReportFont();
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"program-dir", "Das Programmverzeichnis der Suite.", "VERZEICHNIS"});
    parser.addOption(
        {"selbsttest", "Seite 1 bis 2 und die Übersicht komprimiert als PDF.", "DATEI"});
    parser.process(app);
    const QString dir = parser.isSet("program-dir") ? parser.value("program-dir")
                                                    : QCoreApplication::applicationDirPath();

    if (parser.isSet("selbsttest"))
        return selfTest(QDir(dir).absolutePath().toStdString(),
                        parser.value("selbsttest").toStdString());

    kelmora::gui::MessageFeedback messages;
    const auto disk = kelmora::platform::makeLocalFileSystem();
    kelmora::gui::MainForm form(*disk, {QDir(dir).absolutePath().toStdString(), {}}, messages,
                                kelmora::gui::makeReportPreviewLauncher(*disk, messages));
    messages.setParentWidget(&form);
    if (!form.started()) return 1;
    form.show();
    // Meant for test runs only: a variable left set would give every write a fixed time.
    if (kelmora::platform::clockFixed())
        messages.message(kelmora::Severity::Warning,
                         "KELMORA_FIXED_TIME ist gesetzt: Tabellen, Protokoll und Sicherungen "
                         "bekommen eine feste Zeit statt der Uhrzeit (nur für Testläufe "
                         "gedacht).");
    return app.exec();
}
