#include "ui/Unit1.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QApplication>
#include <QIcon>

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

} // namespace

int main(int argc, char* argv[]) {
    if (!DisplayAvailable()) {
        std::fputs("zarquent: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set\n",
                   stderr);
        return 2;
    }
    // A picture that cannot be read shows as an empty image area; the image
    // library's warnings about it on the terminal would say nothing more.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    // QApplication calls setlocale(LC_ALL, "") on Unix, so the zoom box is
    // read with the user's decimal separator.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zarquent"));
    QApplication::setDesktopFileName(QStringLiteral("zarquent"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zarquent.png")));

    try {
        TForm1 Form1;
        Form1.FormCreate();
        Form1.showMaximized();
        return QApplication::exec();
    } catch (const std::exception& error) {
        // Only the start can fail here, for instance when no private work
        // folder can be made; handlers guard their own errors.
        std::fprintf(stderr, "zarquent: %s\n", error.what());
        return 1;
    }
}
