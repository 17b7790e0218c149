#include <QApplication>
#include <QIcon>

#include "application.h"
#include "defaults.h"
#include "dialogs.h"
#include "mandelbrot_form.h"
#include "program_icon.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    varirid::loadGermanTranslation(app);
    QApplication::setApplicationName(QString::fromUtf8(varirid::kAppTitle));
    QApplication::setApplicationVersion(QString::fromUtf8(varirid::defaults::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.varirid.Varirid"));
    varirid::applyBuildStyle(app);
    QApplication::setWindowIcon(varirid::programIcon());

    varirid::TMandelbrot window;
    window.show();
    return app.exec();
}
