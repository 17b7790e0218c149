#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

#include "application.h"
#include "defaults.h"
#include "dialogs.h"
#include "mandelbrot_form.h"
#include "program_icon.h"

namespace {

constexpr const char* kUsage =
    "usage: varirid [--help] [--version] [Qt options]\n"
    "\n"
    "Opens the Varirid window, which draws escape-time fractals; see varirid(1).\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "Every other argument is left to Qt (for example -platform, -display); the program\n"
    "itself reads none.\n";

// Answers --help and --version before QApplication exists, so that neither needs a display.
// Returns whether one was answered.
bool answeredInformationOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("varirid %s\n", varirid::defaults::kVersion);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (answeredInformationOption(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;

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
