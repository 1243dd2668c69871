#pragma once

#include "core/Corrector.h"
#include "ui/Dialogs.h"
#include "core/ImageView.h"
#include "ui/TClickLabel.h"
#include "ui/TPaintBox.h"
#include "core/WorkFolder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// The program's one window: a toolbar across the top and the image area
// below it. Each click and each press in the image area becomes one command
// of the Corrector; the window keeps no picture state of its own. It is the
// Corrector's ImageView, drawn on PaintBox1.
//
// Positions and sizes are those of the layout at 96 DPI, in Qt's logical
// pixels, which Qt scales to the screen; the image area itself works in
// device pixels.
class TForm1 : public QWidget, public ImageView {
    Q_OBJECT

  public:
    // The dialogs seam answers every question put to the user; workFolder
    // takes the Corrector's work files and must outlive the window.
    explicit TForm1(std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>(),
                    std::filesystem::path workFolder = ProcessWorkFolder());
    ~TForm1() override;

    // Components, children of the window or of Panel1.
    TPaintBox PaintBox1; // the image area
    QFrame Panel1;       // the toolbar
    QPushButton Button2; // load, "载入图像"
    QPushButton Button1; // manual correction, "手动校正"
    QFileDialog OpenPictureDialog1;
    QPushButton Button3; // save, "保存文件"
    QFileDialog SavePictureDialog1;
    QLabel Label1;       // "缩放", caption of the zoom box
    QLineEdit Edit1;     // the zoom box; its text is the zoom percentage
    QLabel Label2;       // "%"
    QPushButton Button4; // zoom, "缩放"
    QPushButton Button5; // automatic correction, "自动校正"
    TClickLabel Label3;  // link to MoreSoftwareUrl, "下载更多免费软件"
    TClickLabel Label4;  // link to ContactUrl, "联系作者定做软件"

    // Handlers. Each runs inside the window's error guard when an event calls
    // it; called directly, what it throws reaches the caller.
    void Button1Click();
    // Starts the picture state afresh: no picture, PickIndex -1.
    void FormCreate();
    void Button2Click();
    // Picks a corner at (X, Y), device pixels of the image area, whatever the
    // button and the modifier keys.
    void PaintBox1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, std::int32_t X,
                            std::int32_t Y);
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Label3Click();
    void Label4Click();

    // Opens a document or web address with the desktop's default handler;
    // false when none takes it.
    bool OpenWithShell(const QString& FileName);

    static const char* const MoreSoftwareUrl;
    static const char* const ContactUrl;
    // The caption of the error box.
    static const char* const ProgramName;

    // ImageView on PaintBox1, in its device pixels.
    void ClearView(bool WhitePen) override;
    void ShowImage(const cv::Mat& Image, std::int32_t Width, std::int32_t Height) override;
    void MarkPick(std::int32_t X, std::int32_t Y) override;
    void ShowInfo(const std::string& Text) override;

    const Corrector& Core() const { return *m_corrector; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildLayout();
    // The toolbar spans the top; the image area fills the rest.
    void AlignAreas();
    void ConnectEvents();
    // Runs one handler; an error that escapes it is shown in the error box
    // and the program goes on. What the handler changed before stays.
    template <class Handler> void Guarded(Handler&& handler);

    std::unique_ptr<Dialogs> m_dialogs;
    std::filesystem::path m_workFolder;
    std::optional<Corrector> m_corrector;
};
