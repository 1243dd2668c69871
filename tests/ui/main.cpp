#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as test discovery does at build time) needs no
    // window system.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Off screen unless told otherwise, so that no window manager or screen
    // scale changes the geometry under test.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
