// kelmora: the conversion wizard. Until its pages exist it says so in a window.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label("Kelmora – der Umstellungsassistent ist noch nicht fertig.\n"
                 "Die Befehle von kelmora-cli (dump, check) stehen bereits zur Verfügung.");
    label.setObjectName("NotReadyLabel");
    label.setMargin(24);
    label.setWindowTitle("Kelmora");
    label.show();
    return app.exec();
}
