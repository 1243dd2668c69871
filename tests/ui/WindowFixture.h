#pragma once

#include "ui/Unit1.h"

#include "tests/support/ImageCompare.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ScriptedDialogs.h"
#include "tests/ui/SurfaceMat.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

// A window shown off screen whose image area is width x height device pixels,
// with its work files in `work` and its questions answered by a script, which
// `script` is set to (the window owns it).
inline std::unique_ptr<TForm1> ShownForm(const TempDir& work, ScriptedDialogs*& script, int width,
                                         int height) {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    script = dialogs.get();
    auto form = std::make_unique<TForm1>(std::move(dialogs), work.Path());
    form->FormCreate();
    form->show();
    form->resize(width, form->MenuHeight() + 41 + height);
    QApplication::processEvents();
    return form;
}

// A shown window, off screen, whose image area is AreaWidth x AreaHeight
// device pixels and whose questions a script answers. Off screen one logical
// pixel is one device pixel, so area, canvas and widget positions agree while
// nothing is scrolled.
class Window : public testing::Test {
  protected:
    static constexpr int AreaWidth = 400;
    static constexpr int AreaHeight = 300;

    Window() : form(ShownForm(work, script, AreaWidth, AreaHeight)) {}

    // A picture whose every pixel differs from its neighbours, from the pen's
    // colours and from the background, up to 512 x 512.
    static cv::Mat Numbered(int width, int height) {
        cv::Mat picture(height, width, CV_8UC3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                picture.at<cv::Vec3b>(y, x) = {
                    static_cast<uchar>(x & 255), static_cast<uchar>(y & 255),
                    static_cast<uchar>(30 + 60 * (x >> 8) + 120 * (y >> 8))};
            }
        }
        return picture;
    }

    std::string Write(const std::string& name, const cv::Mat& picture) {
        const std::string path = files.File(name);
        cv::imwrite(path, picture);
        return path;
    }
    // Through the open dialog, as the user loads.
    void Load(const std::string& path) {
        script->answers.push_back(path);
        form->Button2.click();
    }
    void Zoom(const QString& percent) {
        form->Edit1.setText(percent);
        form->Button4.click();
    }

    // Mouse events on the image area at area pixels.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), form->PaintBox1.mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&form->PaintBox1, &event);
    }
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, at, button, button);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void Hover(QPoint at) { Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    // Press, move half way and all the way, release.
    void Drag(QPoint from, QPoint to) {
        Press(from);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Release(to);
    }

    // What the image area's surface holds, and what the area shows with the
    // overlay over it.
    cv::Mat Surface() { return SurfaceMat(form->PaintBox1.Surface()); }
    cv::Mat Shown() { return SurfaceMat(form->PaintBox1.grab().toImage()); }

    QString Hint() const { return form->Label5.text().section('\n', 0, 0); }

    TempDir work;
    TempDir files;
    ScriptedDialogs* script = nullptr; // owned by the form
    std::unique_ptr<TForm1> form;
};
