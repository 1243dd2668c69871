#include "ui/Dialogs.h"

#include "ui/UserTexts.h"

#include <vector>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTranslator>
#include <QUrl>

namespace {

// Closes the completion popups of one file dialog whenever they open while
// the dialog is hidden. It lives as a child of the dialog, so as long as the
// dialog does, and watches the popups from the dialog's first showing on
// (Qt may make the dialog's widgets only then).
class CompletionGuard : public QObject {
  public:
    explicit CompletionGuard(QFileDialog& dialog) : QObject(&dialog), m_dialog(dialog) {
        setObjectName(QStringLiteral("CompletionGuard"));
        dialog.installEventFilter(this);
        Watch();
    }

    static void Ensure(QFileDialog& dialog) {
        if (!dialog.findChild<CompletionGuard*>(QStringLiteral("CompletionGuard"),
                                                Qt::FindDirectChildrenOnly))
            new CompletionGuard(dialog); // owned by the dialog
    }

    static void CloseOpen(QFileDialog& dialog) {
        for (QWidget* popup : Popups(dialog))
            popup->hide();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (watched == &m_dialog)
                Watch();
            else if (!m_dialog.isVisible())
                // Hidden once the showing is done: hidden during it, the popup
                // would still be made the active one and take the next click.
                QMetaObject::invokeMethod(static_cast<QWidget*>(watched), &QWidget::hide,
                                          Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static std::vector<QWidget*> Popups(QFileDialog& dialog) {
        std::vector<QWidget*> popups;
        for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
            if (QWidget* popup = completer->popup())
                popups.push_back(popup);
        }
        return popups;
    }

    // Installing again is harmless: Qt keeps one entry per filter.
    void Watch() {
        for (QWidget* popup : Popups(m_dialog))
            popup->installEventFilter(this);
    }

    QFileDialog& m_dialog;
};

} // namespace

std::optional<std::string> QtDialogs::RunFileDialog(QFileDialog& dialog) {
    CompletionGuard::Ensure(dialog);
    const int result = dialog.exec();
    CompletionGuard::CloseOpen(dialog);
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return QFile::encodeName(chosen.first()).toStdString();
}

std::vector<std::string> QtDialogs::RunFilesDialog(QFileDialog& dialog) {
    CompletionGuard::Ensure(dialog);
    const int result = dialog.exec();
    CompletionGuard::CloseOpen(dialog);
    std::vector<std::string> chosen;
    if (result != QDialog::Accepted)
        return chosen;
    for (const QString& file : dialog.selectedFiles())
        chosen.push_back(QFile::encodeName(file).toStdString());
    return chosen;
}

void QtDialogs::ShowCritical(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

void QtDialogs::ShowInformation(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

bool QtDialogs::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool QtDialogs::AskToGoOn(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, owner);
    QPushButton* goOn = box.addButton(QStringLiteral("继续"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == goOn;
}

Dialogs::CloseChoice QtDialogs::AskToClose(QWidget* owner, const QString& caption,
                                           const QString& text, bool canExport) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, owner);
    QPushButton* close = box.addButton(QStringLiteral("关闭"), QMessageBox::DestructiveRole);
    QPushButton* exportFirst =
        canExport ? box.addButton(QStringLiteral("导出PDF"), QMessageBox::AcceptRole) : nullptr;
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == close)
        return CloseChoice::Close;
    if (exportFirst && box.clickedButton() == exportFirst)
        return CloseChoice::Export;
    return CloseChoice::Cancel;
}

bool LoadChineseQtTexts(QTranslator& translator) {
    // "qt_zh_CN" gathers the catalogues of Qt's modules, qtbase's among them.
    return translator.load(QStringLiteral("qt_zh_CN"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
