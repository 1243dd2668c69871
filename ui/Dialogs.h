#pragma once

#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QString;
class QTranslator;
class QUrl;
class QWidget;

// Everything the window asks of the user or of the desktop goes through this
// seam, so that tests can answer in place of a person. QtDialogs is the real
// one.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Runs the dialog modally. The chosen file as the file system's bytes
    // (the locale's 8-bit encoding), or nothing when the user cancels.
    virtual std::optional<std::string> RunFileDialog(QFileDialog& dialog) = 0;

    // Runs a dialog that may choose several files: all of them, in the
    // dialog's order; none when the user cancels. By default the one file
    // that RunFileDialog gives.
    virtual std::vector<std::string> RunFilesDialog(QFileDialog& dialog) {
        std::optional<std::string> one = RunFileDialog(dialog);
        return one ? std::vector<std::string>{*one} : std::vector<std::string>{};
    }

    // A modal box with an error icon and one OK button; returns once closed.
    virtual void ShowCritical(QWidget* owner, const QString& caption, const QString& text) = 0;

    // A modal box with an information icon and one OK button; owner may be
    // null for a box that belongs to no window.
    virtual void ShowInformation(QWidget* owner, const QString& caption, const QString& text) = 0;

    // Opens the address with the desktop's default handler; false when none
    // takes it.
    virtual bool OpenUrl(const QUrl& url) = 0;

    // A modal question whether to go on with what the user asked for despite
    // what the text says; true to go on.
    virtual bool AskToGoOn(QWidget* owner, const QString& caption, const QString& text) = 0;

    // What to do about work that closing would lose: close anyway, stay, or
    // export first (offered only when `canExport`).
    enum class CloseChoice { Close, Cancel, Export };
    virtual CloseChoice AskToClose(QWidget* owner, const QString& caption, const QString& text,
                                   bool canExport) = 0;
};

class QtDialogs final : public Dialogs {
  public:
    // Qt's file dialog lists completions of the typed name in a popup, and
    // may open that popup after the dialog has closed (its folder listing
    // arrives late): left on screen, it would take the next click. Here no
    // completion popup of the dialog stays open, or opens, while the dialog is
    // hidden.
    std::optional<std::string> RunFileDialog(QFileDialog& dialog) override;
    std::vector<std::string> RunFilesDialog(QFileDialog& dialog) override;
    // The text is in the window's words already (see ChineseErrorText).
    void ShowCritical(QWidget* owner, const QString& caption, const QString& text) override;
    // The user can select the box's text, such as an address to copy.
    void ShowInformation(QWidget* owner, const QString& caption, const QString& text) override;
    bool OpenUrl(const QUrl& url) override;
    // "继续" goes on, "取消" (and Esc) does not.
    bool AskToGoOn(QWidget* owner, const QString& caption, const QString& text) override;
    // "关闭", "取消" (the default, and Esc), and "导出PDF" when it can.
    CloseChoice AskToClose(QWidget* owner, const QString& caption, const QString& text,
                           bool canExport) override;
};

// Loads the Chinese texts of Qt's own dialogs and buttons (Debian's
// qt6-translations-l10n) into the translator; false when they are not
// installed. The window speaks Chinese whatever the user's locale.
bool LoadChineseQtTexts(QTranslator& translator);
