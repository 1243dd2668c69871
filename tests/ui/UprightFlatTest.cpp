// "自动转正" and "展平" in the window: pages lying sideways come out of the
// PDFs upright as scan --rotate auto turns them, bent sheets are flattened as
// scan flattens them, and a flat sheet, a picture of its own by default, stays
// as the plain correction makes it.
#include "tests/ui/WindowFixture.h"

#include "bench/dewarp/BentPages.h"
#include "tests/cli/CliRun.h"
#include "tests/ocr/PrintedText.h"
#include "tests/pdf/PdfTools.h"
#include "ui/WindowSettings.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QSettings>

#include <opencv2/imgproc.hpp>

namespace {

// A page curling up at one side, photographed on a desk, as the flattening's
// own tests render it.
cv::Mat BentSheet() {
    return RenderBentPage(BendKind::Curl, 2, 360, {720, 540}).photo;
}

// Width over height of the PDF's one page.
double Shape(const std::string& pdf) {
    const std::vector<PageSize> sizes = PageSizes(pdf, 1);
    return sizes.empty() ? 0 : sizes.front().width / sizes.front().height;
}

} // namespace

class UprightFlat : public Window {
  protected:
    // Exports the document's pages through the dialog; the message boxes it
    // brought, if any.
    std::string Export(const std::string& name) {
        const std::string pdf = files.File(name);
        script->answers.push_back(pdf);
        form->Button16.click();
        return pdf;
    }
};

TEST_F(UprightFlat, ASidewaysPageComesOutUprightAsScanTurnsItAndStaysSidewaysWhenOff) {
    cv::Mat photo;
    cv::rotate(LetterPhoto(), photo, cv::ROTATE_90_CLOCKWISE); // text running down
    const std::string sideways = Write("sideways.png", photo);
    EXPECT_TRUE(form->CheckBox5.isChecked()) << "on from the first run";

    form->AddPages({sideways});
    const std::string exported = Export("upright.pdf");
    ASSERT_TRUE(script->boxes.empty()) << script->boxes.front().text.toStdString();
    EXPECT_LT(Shape(exported), 1) << "the letter stands upright";
    const std::string scanned = files.File("scanned.pdf");
    const CliRun run = Cli({"scan", "--rotate", "auto", "--pdf", scanned, sideways});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Bytes(exported) == Bytes(scanned));

    // The one page saved as a PDF turns too, and a picture file stays as shown.
    Load(sideways);
    form->CheckBox1.setChecked(true);
    form->Button7.click(); // 智能检测
    form->Button1.click(); // 手动校正
    ASSERT_TRUE(form->ShowsResult());
    const std::string saved = files.File("saved.pdf");
    script->answers.push_back(saved);
    form->Button3.click();
    EXPECT_LT(Shape(saved), 1);

    form->CheckBox5.setChecked(false);
    form->AddPages({sideways});
    EXPECT_GT(Shape(Export("sideways.pdf")), 1) << "left as straightened";
    ASSERT_TRUE(script->boxes.empty()) << script->boxes.front().text.toStdString();
}

TEST_F(UprightFlat, WithoutTheOrientationModelTheExportNamesItsPackageAndWritesNothing) {
    const std::optional<std::string> was =
        std::getenv("TESSDATA_PREFIX") ? std::optional<std::string>(std::getenv("TESSDATA_PREFIX"))
                                       : std::nullopt;
    const TempDir empty;
    setenv("TESSDATA_PREFIX", empty.Path().c_str(), 1);
    form->AddPages({Write("sheet.png", BentSheet())});
    const std::string pdf = Export("document.pdf");
    if (was)
        setenv("TESSDATA_PREFIX", was->c_str(), 1);
    else
        unsetenv("TESSDATA_PREFIX");
    ASSERT_EQ(script->boxes.size(), 1u);
    EXPECT_TRUE(script->boxes.front().text.contains("tesseract-ocr-osd"))
        << script->boxes.front().text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(UprightFlat, FlattenIsOnForPagesAndOffForAPictureAndLeavesAFlatSheetAsItWas) {
    form->CheckBox5.setChecked(false); // the letter's turn is not what is looked at here
    const std::string flat = Write("flat.jpg", LetterPhoto());
    const std::string bent = Write("bent.png", BentSheet());

    // A picture of its own: off, so that its corrections are the plain ones.
    Load(flat);
    EXPECT_FALSE(form->CheckBox4.isChecked());

    form->AddPages({flat});
    form->ShowPage(0);
    EXPECT_TRUE(form->CheckBox4.isChecked()) << "a page's own, on when it comes in";
    const std::string on = Export("flat-on.pdf");
    form->CheckBox4.setChecked(false);
    const std::string off = Export("flat-off.pdf");
    ASSERT_TRUE(script->boxes.empty()) << script->boxes.front().text.toStdString();
    EXPECT_TRUE(Bytes(on) == Bytes(off)) << "a flat sheet stays as the plain transform makes it";
    form->Button9.click(); // 撤销: the page's choice is a step
    EXPECT_TRUE(form->CheckBox4.isChecked());

    // Ticked for a picture of its own, its corrections flatten a bent sheet
    // too, and the setting is remembered.
    const std::string bentPicture = Write("bent-picture.png", BentSheet());
    Load(bentPicture);
    EXPECT_FALSE(form->CheckBox4.isChecked());
    form->CheckBox1.setChecked(true);
    form->Button7.click(); // 智能检测
    form->Button1.click(); // 手动校正
    const cv::Mat straightened = form->Core().CurrentImage().clone();
    form->CheckBox4.setChecked(true);
    EXPECT_TRUE(QSettings().value(WindowSettings::Flatten).toBool());
    form->Button1.click();
    ASSERT_TRUE(form->ShowsResult());
    const cv::Mat& flattenedResult = form->Core().CurrentImage();
    EXPECT_TRUE(flattenedResult.size() != straightened.size() ||
                cv::norm(flattenedResult, straightened, cv::NORM_L1) > 0)
        << "the bent sheet is flattened";

    // A bent sheet is flattened as scan flattens it, and only with 展平.
    form->ListBox1.selectAll();
    form->RemoveSelectedPages();
    form->AddPages({bent});
    const std::string flattened = Export("bent.pdf");
    const std::string scanned = files.File("scanned.pdf");
    const CliRun run = Cli({"scan", "--pdf", scanned, bent});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Bytes(flattened) == Bytes(scanned));
    const std::string plain = files.File("plain.pdf");
    ASSERT_EQ(Cli({"scan", "--dewarp", "off", "--pdf", plain, bent}).code, 0);
    EXPECT_FALSE(Bytes(plain) == Bytes(scanned)) << "the sheet is found bent";
    ASSERT_TRUE(script->boxes.empty()) << script->boxes.front().text.toStdString();

    // Its thumbnail follows the choice.
    form->ShowPage(0);
    form->CheckBox4.setChecked(false);
    form->WaitForThumbnails();
    const QImage plainThumbnail = form->PageList1.LookAt(0).thumbnail;
    form->CheckBox4.setChecked(true);
    form->WaitForThumbnails();
    EXPECT_NE(form->PageList1.LookAt(0).thumbnail, plainThumbnail);
}
