#include "reports/offscreen_application.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace kelmora::reports {

namespace {

QtMessageHandler qtDefaultHandler = nullptr;
QGuiApplication* madeHere = nullptr;

// The offscreen platform complains about a missing XDG_RUNTIME_DIR, which a command line
// never needs; stderr carries only the command's own messages.
void quietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QStringLiteral("QStandardPaths:"))) return;
    if (qtDefaultHandler) qtDefaultHandler(type, context, text);
}

}  // namespace

bool ensureGuiApplication() {
    if (QCoreApplication::instance())
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qtDefaultHandler = qInstallMessageHandler(quietQtMessages);
    // Qt keeps references to both for the application's lifetime, which is the process's.
    static int argc = 1;
    static char name[] = "kelmora-cli";
    static char* argv[] = {name, nullptr};
    madeHere = new QGuiApplication(argc, argv);
    return true;
}

void releaseGuiApplication() {
    delete madeHere;
    madeHere = nullptr;
}

}  // namespace kelmora::reports
