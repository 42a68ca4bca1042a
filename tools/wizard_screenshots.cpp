// The screenshots of docs/screenshots: the wizard driven through both paths on a fresh demo
// suite, offscreen, each page grabbed after the double-click pause the wizard asks for.
//   cmake --preset ci -DKELMORA_SCREENSHOTS=ON && cmake --build --preset ci --target
//   kelmora_screenshots && build/ci/tools/kelmora_screenshots DIR
// (offscreen, on a screen of its own; the run is grabbed while it works, at its first line).
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>

#include "demo/demo_suite.h"
#include "gui/main_form.h"

// Messages go to stdout instead of boxes; questions are answered with yes.
struct Quiet : kelmora::Feedback {
    void message(kelmora::Severity, const std::string& t) override {
        std::printf("%s\n", t.c_str());
    }
    void progressStarted(int) override {}
    void progressAdvanced(int) override {}
    void progressFinished() override {}
    void logLineWritten(const std::string&) override {
        if (duringRun) std::exchange(duringRun, nullptr)();
    }
    std::function<void()> duringRun;  // once, at the run's first log line
};
bool yes(QWidget*, const std::string&, const std::string&, const std::string&) {
    return true;
}
kelmora::gui::RunAnswer run(QWidget*, const std::string&, const std::string&) {
    return kelmora::gui::RunAnswer::Run;
}

int main(int argc, char** argv) {
    // An office screen of 1920×1040 at 96 dpi, so that the window has its own size.
    QTemporaryFile screen;
    if (screen.open()) {
        screen.write(R"({"screens":[{"name":"Buero","x":0,"y":0,"width":1920,"height":1040,)"
                     R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
        screen.flush();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.fileName()).toUtf8());
    }
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "Aufruf: kelmora_screenshots VERZEICHNIS\n");
        return 2;
    }
    const std::string out = argv[1];
    const auto disk = kelmora::platform::makeLocalFileSystem();
    for (int path = 0; path < 2; ++path) {
        const std::string dir =
            (std::filesystem::temp_directory_path() / ("kelmora-shots-" + std::to_string(path)))
                .string();
        std::filesystem::remove_all(dir);
        kelmora::demo::DemoOptions o;
        if (!kelmora::demo::writeDemoSuite(*disk, dir, o).isOk()) return 1;
        Quiet q;
        kelmora::gui::MainForm form(*disk, {dir, dir + "/tmp"}, q);
        form.setAsk(yes);
        form.setAskBeforeRun(run);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return 1;
        auto shot = [&](const char* name) {
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            form.grab().save(QString::fromStdString(out + "/" + name));
        };
        if (path == 0) {
            shot("wizard-page1.png");
            form.findChild<QPushButton*>("W1")->click();
            shot("wizard-page2.png");
            q.duringRun = [&] {
                form.grab().save(QString::fromStdString(out + "/wizard-page2-running.png"));
            };
            form.findChild<QPushButton*>("WB2")->click();
            shot("wizard-page2-log.png");
        } else {
            form.findChild<QRadioButton*>("RG1_1")->click();
            form.findChild<QPushButton*>("W1")->click();
            shot("wizard-page3.png");
            form.findChild<QPushButton*>("W3")->click();
            shot("wizard-page4.png");
            form.findChild<QPushButton*>("W4")->click();
            shot("wizard-page4-log.png");
        }
        std::filesystem::remove_all(dir);
    }
}
