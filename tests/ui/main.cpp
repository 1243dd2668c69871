#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Every test starts from the settings that a new user has.
class FreshSettings : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { QSettings().clear(); }
};

} // namespace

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
    // The window's settings go to a folder of the run's own, never to the
    // user's.
    const QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, settings.path());
    QApplication::setOrganizationName(QStringLiteral("zarquent-tests"));
    QApplication::setApplicationName(QStringLiteral("zarquent-tests"));
    testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings); // owned by gtest
    return RUN_ALL_TESTS();
}
