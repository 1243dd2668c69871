// Photos named when the window starts: one is loaded for work, several become
// the pages of a document with the first shown.
#include "tests/ui/WindowFixture.h"

#include "ui/UserTexts.h"

#include <array>

#include <opencv2/imgproc.hpp>

namespace {

// A light sheet on a dark desk.
cv::Mat Sheet(cv::Size size, const std::array<cv::Point, 4>& corners) {
    cv::Mat photo(size, CV_8UC3, cv::Scalar(45, 50, 55));
    cv::fillConvexPoly(photo, corners.data(), 4, cv::Scalar(215, 225, 230), cv::LINE_AA);
    return photo;
}

} // namespace

class OpenPhotos : public Window {
  protected:
    std::string tall =
        Write("tall.jpg", Sheet({360, 420}, {{{90, 40}, {270, 50}, {262, 380}, {84, 372}}}));
    std::string wide =
        Write("wide.png", Sheet({420, 320}, {{{40, 80}, {380, 70}, {386, 240}, {46, 250}}}));
    std::string missing = files.File("missing.jpg");

    // The photos as the program hands them over at its start: once the
    // window's events run.
    void OpenAtStart(std::vector<std::string> paths) {
        form->OpenPhotosWhenShown(std::move(paths));
        EXPECT_TRUE(form->Core().SourcePath().empty()) << "nothing opens before the window shows";
        QApplication::processEvents();
    }
};

TEST_F(OpenPhotos, OnePhotoIsLoadedAsTheOpenDialogLoadsIt) {
    OpenAtStart({tall});
    EXPECT_EQ(form->Core().SourcePath(), tall);
    EXPECT_EQ(form->Core().CurrentImage().size(), cv::Size(360, 420));
    EXPECT_EQ(form->ListBox1.count(), 0) << "one photo is no document";
    EXPECT_FALSE(form->ListBox1.isVisible());
    EXPECT_TRUE(script->boxes.empty());

    // What shows is what the open dialog would have shown.
    const cv::Mat opened = Shown();
    Load(tall);
    EXPECT_TRUE(SameImage(Shown(), opened));
}

TEST_F(OpenPhotos, SeveralPhotosBecomePagesAndTheFirstIsShownWithItsSheet) {
    OpenAtStart({wide, tall});
    ASSERT_EQ(form->ListBox1.count(), 2);
    EXPECT_TRUE(form->ListBox1.isVisible());
    EXPECT_TRUE(form->ListBox1.ItemText(0).startsWith("1 wide.png"));
    EXPECT_TRUE(form->ListBox1.ItemText(1).startsWith("2 tall.jpg"));
    EXPECT_EQ(form->ListBox1.currentRow(), 0);
    EXPECT_EQ(form->Core().SourcePath(), wide);
    EXPECT_EQ(form->Core().PickIndex(), 3) << "the page's sheet was found and its corners picked";
    EXPECT_TRUE(script->boxes.empty());
}

TEST_F(OpenPhotos, APhotoThatCannotBeReadIsNamedAndTheOthersOpen) {
    OpenAtStart({missing, tall});
    ASSERT_EQ(script->boxes.size(), 1u);
    EXPECT_TRUE(script->boxes.front().text.contains("missing.jpg"));
    ASSERT_EQ(form->ListBox1.count(), 1);
    EXPECT_EQ(form->Core().SourcePath(), tall);
}

TEST_F(OpenPhotos, ALonePhotoThatCannotBeReadLeavesTheWindowEmpty) {
    OpenAtStart({missing});
    ASSERT_EQ(script->boxes.size(), 1u);
    EXPECT_FALSE(script->boxes.front().critical);
    EXPECT_TRUE(script->boxes.front().text.contains("missing.jpg"));
    EXPECT_TRUE(form->Core().SourcePath().empty());
    EXPECT_EQ(Hint(), QString::fromUtf8(Hints::NotLoaded).arg("missing.jpg"));
}
