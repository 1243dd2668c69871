#include "ui/Unit1.h"

#include "core/PictureHeader.h"
#include "ui/StartArguments.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <utility>

#include <xcb/xcb.h>

#include <QApplication>
#include <QIcon>
#include <QTranslator>

#include <opencv2/core/utils/logger.hpp>

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt ends the process when it finds no display; saying so in one line is
// kinder. A chosen platform plugin (offscreen, vnc, ...) needs no display.
bool DisplayAvailable() {
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

// Whether Qt will go to the X server named by DISPLAY, and that server
// answers. Qt aborts when it does not; one line naming the display is kinder.
bool XServerAnswers() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool x11 = platform && *platform ? std::string_view(platform).rfind("xcb", 0) == 0
                                           : !Set("WAYLAND_DISPLAY");
    if (!x11 || !Set("DISPLAY"))
        return true;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

} // namespace

// Runs before any library's initialisation, so that the image library reads
// our pixel limit instead of a setting of its own that could stop it loading.
[[gnu::section(".preinit_array"),
  gnu::used]] static void (*const prepareImageLibrary)(int, char**, char**) = PrepareImageLibrary;

int main(int argc, char* argv[]) {
    // Help and version need no display; Qt's own options are still among the
    // words here, so only those two are looked for.
    switch (ReadStartArguments({argv + 1, argv + argc}, false).ask) {
    case StartArguments::Ask::Help:
        std::fputs(StartHelp().c_str(), stdout);
        return 0;
    case StartArguments::Ask::Version:
        std::fputs(StartVersion().c_str(), stdout);
        return 0;
    case StartArguments::Ask::Window:
        break;
    }
    if (!DisplayAvailable()) {
        std::fputs("zarquent: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set\n",
                   stderr);
        return 2;
    }
    if (!XServerAnswers()) {
        std::fprintf(stderr, "zarquent: cannot open the display '%s': no X server answers\n",
                     std::getenv("DISPLAY"));
        return 2;
    }
    // A picture that cannot be read shows as an empty image area; the image
    // library's warnings about it on the terminal would say nothing more.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    // QApplication calls setlocale(LC_ALL, "") on Unix, so the zoom box is
    // read with the user's decimal separator.
    QApplication application(argc, argv);
    // Qt has taken its own options out of argv; what remains is ours.
    StartArguments arguments;
    try {
        arguments = ReadStartArguments({argv + 1, argv + argc}, true);
    } catch (const StartUsageError& error) {
        std::fprintf(stderr, "zarquent: %s\nTry 'zarquent --help'.\n", error.what());
        return 2;
    }
    // The settings live in ~/.config/zarquent/zarquent.conf.
    QApplication::setOrganizationName(QStringLiteral("zarquent"));
    QApplication::setApplicationName(QStringLiteral("zarquent"));
    QApplication::setDesktopFileName(QStringLiteral("zarquent"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zarquent.png")));
    // Qt's own dialogs and buttons speak Chinese like the window; without the
    // translations installed they stay in English.
    QTranslator qtTexts;
    if (LoadChineseQtTexts(qtTexts))
        QApplication::installTranslator(&qtTexts);

    try {
        TForm1 Form1;
        Form1.FormCreate();
        // As the user left it; the first time wide enough for the toolbar.
        Form1.PlaceOnScreen();
        Form1.show();
        Form1.OpenPhotosWhenShown(std::move(arguments.photos));
        return QApplication::exec();
    } catch (const std::exception& error) {
        // Only the start can fail here, for instance when no private work
        // folder can be made; handlers guard their own errors.
        std::fprintf(stderr, "zarquent: %s\n", error.what());
        return 1;
    }
}
