/*
 * Runs Qt dialogs through QtDialogs in a real event loop. The first test drives a non-native file
 * dialog from a zero-delay timer: it opens the completer's popup, accepts the dialog, and checks
 * that RunFileDialog leaves no popup showing, even one reopened after the dialog closed. The
 * second test loads Qt's own Chinese texts through LoadChineseQtTexts and looks up two of them
 * with the translator installed.
 */
#include "ui/Dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QTimer>
#include <QTranslator>

TEST(QtDialogs, NoCompletionPopupOfTheFileDialogOutlivesIt) {
    QFileDialog dialog;
    // Without the native dialog, the file dialog is made of Qt widgets, so it has a QCompleter
    // child for the lambda to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QtDialogs dialogs;
    QWidget* popup = nullptr;
    // While the dialog runs, its completion list opens; then the user accepts.
    QTimer::singleShot(0, &dialog, [&] {
        const QList<QCompleter*> completers = dialog.findChildren<QCompleter*>();
        ASSERT_FALSE(completers.isEmpty());
        popup = completers.front()->popup();
        popup->show();
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
    dialogs.RunFileDialog(dialog);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible()) << "the list stayed open after the dialog";
    // A list that opens late, for a dialog already closed, closes again
    // before anything else happens.
    popup->show();
    // Delivering only the already posted events, without running a loop, shows that the popup
    // closes from the first queued work.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(QtDialogs, QtsOwnTextsLoadInChinese) {
    QTranslator translator;
    // A false result here means Qt's translation files could not be found.
    ASSERT_TRUE(LoadChineseQtTexts(translator)) << "qt6-translations-l10n is not installed";
    QApplication::installTranslator(&translator);
    const QString ok = QCoreApplication::translate("QPlatformTheme", "OK");
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    // Removing the translator before the expectations keeps later tests in the same process on the
    // default language.
    QApplication::removeTranslator(&translator);
    EXPECT_EQ(ok, "确定");
    EXPECT_EQ(lookIn, "查找范围：");
}
