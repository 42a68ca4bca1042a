// The wizard on the screens of a care home's office: a laptop of 1366×768 with a taskbar at
// 96 and 120 dpi, a screen of 1600×1000 at 160 dpi. Run once per screen (--screen=WxH@DPI,
// the size available to windows); Qt scales by the dpi, so that the window must fit into
// fewer logical pixels. On every page, at the window's first size and at its minimum, every
// button lies on the screen, and on page 2 the grade and mark columns stay in view.

#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryFile>
#include <cstdio>

#include "gui/wizard_support.h"

namespace kelmora::gui {
namespace {

// Every visible button of the shown page inside the screen's available area, whole.
void expectButtonsOnScreen(MainForm& form, const std::string& where) {
    const QRect screen = form.screen()->availableGeometry();
    QWidget* page = form.pages()->currentWidget();
    int buttons = 0;
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
        if (!b->isVisible()) continue;
        ++buttons;
        const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(screen.contains(global))
            << where << ": " << b->objectName().toStdString() << " at " << global.x() << ","
            << global.y() << " " << global.width() << "×" << global.height() << " outside "
            << screen.width() << "×" << screen.height();
        // Inside its page's visible part too (not scrolled away under the bar).
        const QRect inPage(b->mapTo(page, QPoint(0, 0)), b->size());
        EXPECT_TRUE(page->rect().contains(inPage))
            << where << ": " << b->objectName().toStdString();
    }
    EXPECT_GT(buttons, 0) << where;
    // No text squeezed: what does not fit scrolls instead.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)))
            continue;
        EXPECT_GE(w->height(), w->minimumSizeHint().height())
            << where << ": " << w->objectName().toStdString();
        EXPECT_GE(w->width(), w->minimumSizeHint().width())
            << where << ": " << w->objectName().toStdString();
    }
}

class WizardScreen : public CarePathTest {};

TEST_F(WizardScreen, EveryButtonOfEveryPageLiesOnTheScreen) {
    form_->show();
    ASSERT_TRUE(input::waitForWindowExposed(form_.get()));
    const QRect screen = form_->screen()->availableGeometry();
    form_->move(screen.topLeft());
    EXPECT_LE(form_->minimumWidth(), screen.width());
    EXPECT_LE(form_->minimumHeight(), screen.height());
    EXPECT_TRUE(screen.contains(form_->frameGeometry()))
        << form_->frameGeometry().width() << "×" << form_->frameGeometry().height() << " on "
        << screen.width() << "×" << screen.height();
    for (const bool minimum : {false, true}) {
        if (minimum) form_->resize(form_->minimumSize());
        for (int page = 0; page < form_->pages()->count(); ++page) {
            form_->pages()->setCurrentIndex(page);
            QApplication::processEvents();
            form_->layoutStep();
            expectButtonsOnScreen(
                *form_, "Seite " + std::to_string(page + 1) + (minimum ? " (kleinste Größe)" : ""));
        }
        // The grade and mark columns in view; the name columns gave way.
        form_->pages()->setCurrentIndex(1);
        QApplication::processEvents();
        form_->layoutStep();
        auto* grid = child<GridView>(form_.get(), "DBAdvGrid1");
        for (int column : {8, 9}) {
            const QRect cell = grid->visualRect(model_->index(0, column));
            EXPECT_TRUE(grid->viewport()->rect().contains(cell))
                << "Spalte " << column << (minimum ? " (kleinste Größe)" : "") << ": " << cell.x()
                << "+" << cell.width() << " in " << grid->viewport()->width() << " sum " <<
                [&] {
                    int sum = 0;
                    for (int c = 0; c < model_->columnCount(); ++c) sum += grid->columnWidth(c);
                    return sum;
                }()
                << " offset " << grid->horizontalScrollBar()->value();
        }
    }
}

}  // namespace
}  // namespace kelmora::gui

int main(int argc, char** argv) {
    // The screen as the offscreen platform's configuration: --screen=1366x728@120.
    std::string screen = "1366x728@96";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--screen=", 0) == 0)
            screen = std::string(argv[i]).substr(9);
    int width = 0, height = 0, dpi = 0;
    if (std::sscanf(screen.c_str(), "%dx%d@%d", &width, &height, &dpi) != 3) return 2;
    // In the working directory, named without a drive: the platform's argument list is
    // separated by colons ("offscreen:configfile=...").
    QTemporaryFile config("kelmora-bildschirm-XXXXXX.json");
    config.setAutoRemove(true);
    if (!config.open()) return 2;
    config.write(QString("{\"screens\":[{\"name\":\"Buero\",\"x\":0,\"y\":0,\"width\":%1,"
                         "\"height\":%2,\"logicalDpi\":%3,\"logicalBaseDpi\":96,\"dpr\":1}]}")
                     .arg(width)
                     .arg(height)
                     .arg(dpi)
                     .toUtf8());
    config.flush();
    const QString name = QDir::current().relativeFilePath(config.fileName());
    std::fprintf(stderr, "Bildschirm %dx%d bei %d dpi (%s)\n", width, height, dpi,
                 name.toUtf8().constData());
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + name).toUtf8());
    QApplication app(argc, argv);
    kelmora::gui::addReportFont();  // the fallback of the wizard's font, as in the program
    QApplication::setDoubleClickInterval(0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
