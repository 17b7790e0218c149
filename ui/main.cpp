#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ui/application.h"
#include "core/defaults.h"
#include "ui/dialogs.h"
#include "ui/mandelbrot_form.h"
#include "core/messages.h"
#include "ui/program_icon.h"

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

void sayNoDisplay() {
    std::fprintf(stderr, "varirid: %s\n", varirid::messages::kNoDisplay);
    std::fflush(stderr);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}
#endif

// Whether Qt would look for an X11 display and none is given: no DISPLAY, no WAYLAND_DISPLAY,
// no -display, and the platform (QT_QPA_PLATFORM, then -platform) is Qt's default or xcb. Qt
// itself would abort there with an English hint about reinstalling the program.
bool lacksDisplay(int argc, char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    std::string_view platforms = isSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    bool displayGiven = isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.substr(0, 2) == "--") argument.remove_prefix(1);  // Qt takes both forms
        if (argument == "-platform") {
            platforms = argv[++i];
        } else if (argument == "-display") {
            displayGiven = true;
            ++i;
        }
    }
    if (displayGiven) return false;
    // A list such as "wayland;xcb" is tried in turn; each entry may carry options after ':'.
    while (!platforms.empty()) {
        const std::string_view entry = platforms.substr(0, platforms.find(';'));
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (!name.empty() && name != "xcb") return false;
        platforms.remove_prefix(std::min(platforms.size(), entry.size() + 1));
    }
    return true;
#else
    static_cast<void>(argc);
    static_cast<void>(argv);
    return false;
#endif
}

// While the application object starts, a fatal message from Qt means that no platform could
// be opened, as when DISPLAY names a server that does not answer. Qt's own warnings before it
// say what failed; the program then ends as it does without a display, instead of aborting.
QtMessageHandler qtMessageHandler = nullptr;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        qtMessageHandler(type, context, text);
        return;
    }
    sayNoDisplay();
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (answeredInformationOption(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;

    if (lacksDisplay(argc, argv)) {
        sayNoDisplay();
        return 1;
    }

    qtMessageHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtMessageHandler);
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
