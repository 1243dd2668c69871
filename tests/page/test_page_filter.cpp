// The page filters on small pages drawn in code: what each filter promises for
// the paper, the print, a faint line and a red stamp, the automatic choice, the
// names, and pictures of every depth and shape.
#include "page/EdgeSlivers.h"
#include "page/PageFilter.h"
#include "tests/page/TestPages.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr PageFilter Filters[] = {PageFilter::None, PageFilter::Whiten, PageFilter::Grey,
                                  PageFilter::Bw, PageFilter::Auto};

cv::Mat GreyOf(const cv::Mat& picture) {
    if (picture.channels() == 1)
        return picture;
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// The inside of a mark: its edge pixels, half ink, left out.
cv::Mat Core(const cv::Mat& mask) {
    cv::Mat core;
    cv::erode(mask, core, cv::Mat());
    return core;
}

double ShareOf(const cv::Mat& mask, const cv::Mat& where) {
    return static_cast<double>(cv::countNonZero(mask & where)) / cv::countNonZero(where);
}

// The pixels of an 8-bit BGR picture whose red exceeds green and blue by 60.
cv::Mat Red(const cv::Mat& bgr) {
    cv::Mat planes[3];
    cv::split(bgr, planes);
    cv::Mat red;
    cv::subtract(planes[2], cv::max(planes[0], planes[1]), red);
    return red >= 60;
}

struct Level {
    double mean, spread;
};
Level LevelOver(const cv::Mat& picture, const cv::Mat& where) {
    cv::Scalar mean, spread;
    cv::meanStdDev(GreyOf(picture), mean, spread, where);
    return {mean[0], spread[0]};
}

FilteredPage Filter(const cv::Mat& picture, PageFilter filter, bool despeckle = false) {
    return FilterPage(picture, {filter, despeckle});
}

// ---- Names

TEST(ParsePageFilter, ReadsEveryNameItGives) {
    for (PageFilter filter : Filters) {
        SCOPED_TRACE(PageFilterName(filter));
        EXPECT_EQ(ParsePageFilter(PageFilterName(filter)), filter);
    }
    EXPECT_STREQ(PageFilterName(PageFilter::Bw), "bw");
    EXPECT_STREQ(PageFilterName(PageFilter::Grey), "grey");
}

TEST(ParsePageFilter, RefusesAnyOtherText) {
    for (const char* text : {"", "Bw", "BW", "gray", "white", " none", "auto ", "whiten\n", "b"}) {
        SCOPED_TRACE(std::string("'") + text + "'");
        EXPECT_FALSE(ParsePageFilter(text).has_value());
    }
}

// ---- None

TEST(FilterPage, NoneHandsBackTheSameMatUntouchedAndMeasuresNothing) {
    const cv::Mat photo = Photographed(PrintedPage(true).picture);
    cv::Mat deep;
    photo.convertTo(deep, CV_16UC3, 257);
    cv::Mat bgra;
    cv::cvtColor(photo, bgra, cv::COLOR_BGR2BGRA);
    const struct {
        const char* name;
        cv::Mat picture;
    } cases[] = {{"8-bit BGR", photo}, {"16-bit BGR", deep}, {"BGRA", bgra}, {"empty", cv::Mat()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat before = c.picture.clone();
        const FilteredPage page = Filter(c.picture, PageFilter::None);
        EXPECT_EQ(page.picture.data, c.picture.data);
        EXPECT_TRUE(SameImage(page.picture, before));
        EXPECT_EQ(page.applied, PageFilter::None);
        EXPECT_FALSE(page.bilevel);
        EXPECT_FALSE(page.paperBefore.has_value());
        EXPECT_FALSE(page.paperAfter.has_value());
    }
}

// ---- Whiten and Grey

TEST(FilterPage, WhitenMakesTintedUnevenlyLitPaperWhiteAndKeepsTheStampRed) {
    const TestPage printed = PrintedPage(true);
    const cv::Mat photo = Photographed(printed.picture);
    const Level before = LevelOver(photo, printed.paper);
    ASSERT_GT(before.spread, 15) << "the photo's light should be uneven";

    const FilteredPage page = Filter(photo, PageFilter::Whiten);
    ASSERT_EQ(page.picture.type(), CV_8UC3);
    ASSERT_EQ(page.picture.size(), photo.size());
    EXPECT_EQ(page.applied, PageFilter::Whiten);
    EXPECT_FALSE(page.bilevel);
    const Level paper = LevelOver(page.picture, printed.paper);
    EXPECT_GE(paper.mean, 245);
    EXPECT_LE(paper.spread, 5);
    EXPECT_GE(ShareOf(Red(page.picture), Core(printed.stamp)), 0.95);
    // Print at 20 on paper at 255 stays about that dark against its paper.
    EXPECT_LE(LevelOver(page.picture, Core(printed.text)).mean, 50);

    ASSERT_TRUE(page.paperBefore && page.paperAfter);
    EXPECT_NEAR(*page.paperBefore, cv::mean(GreyOf(photo), printed.paper)[0], 25);
    EXPECT_GE(*page.paperAfter, 245);
}

TEST(FilterPage, GreyGivesOneChannelOfWhitePaperAndDarkPrint) {
    const TestPage printed = PrintedPage(true);
    const FilteredPage page = Filter(Photographed(printed.picture), PageFilter::Grey);
    ASSERT_EQ(page.picture.type(), CV_8UC1);
    EXPECT_EQ(page.applied, PageFilter::Grey);
    EXPECT_FALSE(page.bilevel);
    const Level paper = LevelOver(page.picture, printed.paper);
    EXPECT_GE(paper.mean, 245);
    EXPECT_LE(paper.spread, 5);
    EXPECT_LE(LevelOver(page.picture, Core(printed.text)).mean, 50);
    // The faint line stays a mid grey, a little lighter than printed where
    // the paper's margin to white lifts it: neither lost in the paper nor black.
    const double line = LevelOver(page.picture, Core(printed.line)).mean;
    EXPECT_GT(line, 140);
    EXPECT_LT(line, 200);
}

// The ink keeps its contrast: print and the faint line are at least as dark
// as the photo divided by the very light its paper had, which a photo of a
// blank sheet in the same light gives.
TEST(FilterPage, WhitenAndGreyKeepInkAsDarkAsTheDivisionByThePaper) {
    const TestPage printed = PrintedPage(false);
    const cv::Mat photo = Photographed(printed.picture);
    const cv::Mat blank =
        Photographed(cv::Mat(printed.picture.size(), CV_8UC3, cv::Scalar::all(255)));
    cv::Mat divided;
    cv::divide(GreyOf(photo), GreyOf(blank), divided, 255);
    for (PageFilter filter : {PageFilter::Whiten, PageFilter::Grey}) {
        SCOPED_TRACE(PageFilterName(filter));
        const cv::Mat grey = GreyOf(Filter(photo, filter).picture);
        for (const cv::Mat& ink : {Core(printed.text), Core(printed.line)}) {
            EXPECT_LE(LevelOver(grey, ink).mean, LevelOver(divided, ink).mean + 1);
        }
        EXPECT_GE(LevelOver(grey, printed.paper).mean, 252);
    }
}

TEST(FilterPage, WhitenAndGreyKeepThePicturePrintedOnThePage) {
    // A photograph printed on the page, 60 by 45 mm: tones from dark to
    // light across it, in bands. Wider than half the paper's median window,
    // it would be taken for paper and flattened.
    const TestPage printed = PrintedPage(false);
    cv::Mat page = printed.picture.clone();
    const cv::Rect picture(200, 420, 170, 127);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const double tone = 60 + 150.0 * x / picture.width + 25 * std::sin(y / 6.0);
            page.at<cv::Vec3b>(picture.y + y, picture.x + x) =
                cv::Vec3b::all(cv::saturate_cast<uchar>(tone));
        }
    const cv::Mat photo = Photographed(page);
    const cv::Mat blank = Photographed(cv::Mat(page.size(), CV_8UC3, cv::Scalar::all(255)));
    cv::Mat divided;
    cv::divide(GreyOf(photo), GreyOf(blank), divided, 255);
    // Its darker part, which the filters keep as the division leaves it.
    cv::Mat inside(page.size(), CV_8UC1, cv::Scalar(0));
    inside(cv::Rect(picture.x + 4, picture.y + 4, picture.width - 8, picture.height - 8)) = 255;
    const cv::Mat darker = inside & (divided < 150);
    ASSERT_GT(cv::countNonZero(darker), 2000);
    cv::Mat paper = printed.paper.clone();
    paper(cv::Rect(picture.x - 4, picture.y - 4, picture.width + 8, picture.height + 8)) = 0;
    for (PageFilter filter : {PageFilter::Whiten, PageFilter::Grey, PageFilter::Auto}) {
        SCOPED_TRACE(PageFilterName(filter));
        const cv::Mat grey = GreyOf(Filter(photo, filter).picture);
        cv::Mat difference;
        cv::absdiff(grey, divided, difference);
        EXPECT_LE(LevelOver(difference, darker).mean, 12);
        EXPECT_GE(LevelOver(grey, paper).mean, 250);
    }
}

// ---- Black and white

TEST(FilterPage, BwGivesBlackAndWhiteKeepingTheFaintLine) {
    const TestPage printed = PrintedPage(false);
    const FilteredPage page = Filter(Photographed(printed.picture), PageFilter::Bw);
    ASSERT_EQ(page.picture.type(), CV_8UC1);
    EXPECT_TRUE(page.bilevel);
    EXPECT_EQ(page.applied, PageFilter::Bw);
    EXPECT_EQ(cv::countNonZero((page.picture != 0) & (page.picture != 255)), 0);

    const cv::Mat black = page.picture == 0;
    EXPECT_GE(ShareOf(black, printed.line), 0.9);
    EXPECT_GE(ShareOf(black, Core(printed.text)), 0.98);
    EXPECT_LE(ShareOf(black, printed.paper), 0.001);
    ASSERT_TRUE(page.paperAfter);
    EXPECT_EQ(*page.paperAfter, 255);
}

// Through the lens's blur the edges of strokes are grey; black and white
// cuts them where they are half ink, so strokes keep their printed width.
TEST(FilterPage, BwKeepsStrokesAsWideAsPrinted) {
    const TestPage printed = PrintedPage(false);
    const FilteredPage page = Filter(Photographed(printed.picture), PageFilter::Bw);
    const cv::Mat black = page.picture == 0;
    const double found = cv::countNonZero(black & printed.text);
    EXPECT_GE(found / cv::countNonZero(printed.text), 0.99) << "recall";
    EXPECT_GE(found / cv::countNonZero(black & ~printed.line), 0.99) << "precision";
}

TEST(FilterPage, BwKeepsARedStampRedOnAColourPage) {
    const TestPage printed = PrintedPage(true);
    const FilteredPage page = Filter(Photographed(printed.picture), PageFilter::Bw);
    ASSERT_EQ(page.picture.type(), CV_8UC3);
    EXPECT_FALSE(page.bilevel);
    EXPECT_GE(ShareOf(Red(page.picture), Core(printed.stamp)), 0.95);

    const cv::Mat grey = GreyOf(page.picture);
    EXPECT_GE(ShareOf(grey == 0, Core(printed.text)), 0.98);
    EXPECT_GE(ShareOf(grey == 0, printed.line), 0.9);
    EXPECT_GE(ShareOf(grey == 255, printed.paper), 0.999);
}

// A table's header cells shaded grey, light or as dark as 55 %, come out as
// clean paper with their words on them, not as speckle; a black box as large
// stays black, and so does a dark grey one, as a bold title's strokes come
// out of a photo.
TEST(FilterPage, BwMakesShadedCellsPaperAndKeepsTheirWords) {
    for (const int shade : {200, 170, 140}) {
        SCOPED_TRACE("shade " + std::to_string(shade));
        TestPage printed = PrintedPage(false);
        const cv::Rect cells(40, 20, 520, 40), box(40, 700, 120, 40), bold(240, 700, 120, 40);
        printed.picture(cells).setTo(cv::Scalar::all(shade));
        printed.picture(box).setTo(cv::Scalar::all(30));
        printed.picture(bold).setTo(cv::Scalar::all(80));
        cv::Mat words = cv::Mat::zeros(printed.picture.size(), CV_8UC1);
        cv::putText(words, "Order Date   Ship Date", {50, 48}, cv::FONT_HERSHEY_SIMPLEX, 0.7, 255,
                    2);
        printed.picture.setTo(cv::Scalar::all(20), words);
        cv::Mat shadeOnly;
        cv::dilate(words, shadeOnly, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
        shadeOnly = ~shadeOnly;
        cv::Mat inside = cv::Mat::zeros(words.size(), CV_8UC1);
        inside(cells).setTo(255);
        shadeOnly &= inside;

        const FilteredPage page = Filter(Photographed(printed.picture), PageFilter::Bw);
        const cv::Mat black = page.picture == 0;
        EXPECT_LE(ShareOf(black, shadeOnly), 0.002);
        EXPECT_GE(ShareOf(black, Core(words)), 0.98);
        for (const cv::Rect& mark : {box, bold}) {
            const cv::Rect markInside(mark.x + 2, mark.y + 2, mark.width - 4, mark.height - 4);
            EXPECT_GE(cv::countNonZero(black(markInside)), markInside.area() * 99 / 100)
                << "the mark at " << mark.x;
        }
    }
}

// A photograph printed on the page comes out of bw as dots whose density
// follows its tones, block by block, where a threshold leaves a blot of ink
// and a blank; a shaded box as large, its grey fill even, stays clean paper
// with its words, as a table's shaded cells do.
TEST(FilterPage, BwDithersAPrintedPictureAndKeepsALargeShadedBoxPaper) {
    const TestPage printed = PrintedPage(false);
    cv::Mat page = printed.picture.clone();
    const cv::Rect picture(330, 400, 220, 160), shaded(40, 100, 240, 150);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const double tone = 50 + 170.0 * x / picture.width + 30 * std::sin(y / 7.0);
            page.at<cv::Vec3b>(picture.y + y, picture.x + x) =
                cv::Vec3b::all(cv::saturate_cast<uchar>(tone));
        }
    cv::Mat inShade = cv::Mat::zeros(page.size(), CV_8UC1);
    inShade(shaded).setTo(255);
    const cv::Mat words = printed.text & inShade;
    page.setTo(cv::Scalar::all(175), inShade & ~printed.text);
    cv::Mat shadeOnly;
    cv::dilate(words, shadeOnly, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    shadeOnly = inShade & ~shadeOnly;

    const cv::Mat photo = Photographed(page);
    const cv::Mat grey = Filter(photo, PageFilter::Grey).picture;
    const FilteredPage bw = Filter(photo, PageFilter::Bw);
    ASSERT_TRUE(bw.bilevel);
    // The mean of 10 x 10 blocks of the dots against the grey page's tone.
    double error = 0;
    int blocks = 0;
    for (int y = picture.y + 5; y + 10 <= picture.br().y - 5; y += 10)
        for (int x = picture.x + 5; x + 10 <= picture.br().x - 5; x += 10, ++blocks) {
            const cv::Rect block(x, y, 10, 10);
            error += std::abs(cv::mean(bw.picture(block))[0] - cv::mean(grey(block))[0]);
        }
    EXPECT_LE(error / blocks, 20) << "levels of 255, over " << blocks << " blocks";

    const cv::Mat black = bw.picture == 0;
    EXPECT_LE(ShareOf(black, shadeOnly), 0.002);
    EXPECT_GE(ShareOf(black, Core(words)), 0.98);
    cv::Mat paper = printed.paper & ~inShade;
    paper(picture) = 0;
    EXPECT_LE(ShareOf(black, paper), 0.001);
}

// Through a lens whose colours do not quite meet, black print has a fringe
// of colour on either side; beside a blue logo it stays black, while a blue
// pen's line comes out blue across its whole width, its dark middle too.
// The page is drawn at three times the size of the others (216 dots per
// inch), where small print's strokes are some four pixels wide, as at 300.
TEST(FilterPage, BwKeepsBlackPrintBlackBesideColourAndAPenLineBlueThroughout) {
    cv::Mat picture;
    cv::resize(PrintedPage(false).picture, picture, {}, 3, 3, cv::INTER_NEAREST);
    cv::circle(picture, {240, 120}, 66, cv::Scalar(175, 95, 20), cv::FILLED, cv::LINE_AA);
    cv::Mat small = cv::Mat::zeros(picture.size(), CV_8UC1);
    cv::putText(small, "Tel 0123 4567", {330, 150}, cv::FONT_HERSHEY_SIMPLEX, 1.5, 255, 4);
    picture.setTo(cv::Scalar::all(20), small);
    cv::Mat pen = cv::Mat::zeros(small.size(), CV_8UC1);
    cv::line(pen, {900, 2100}, {1620, 2160}, 255, 10);
    picture.setTo(cv::Scalar(120, 30, 20), pen);

    cv::Mat photo = Photographed(picture);
    cv::Mat planes[3];
    cv::split(photo, planes);
    const cv::Mat shiftRight = (cv::Mat_<double>(2, 3) << 1, 0, 0.6, 0, 1, 0);
    const cv::Mat shiftLeft = (cv::Mat_<double>(2, 3) << 1, 0, -0.6, 0, 1, 0);
    cv::warpAffine(planes[2], planes[2], shiftRight, photo.size(), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
    cv::warpAffine(planes[0], planes[0], shiftLeft, photo.size(), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
    cv::merge(planes, 3, photo);

    const FilteredPage page = Filter(photo, PageFilter::Bw);
    ASSERT_EQ(page.picture.type(), CV_8UC3);
    cv::Mat out[3];
    cv::split(page.picture, out);
    const cv::Mat spread =
        cv::max(cv::max(out[0], out[1]), out[2]) - cv::min(cv::min(out[0], out[1]), out[2]);
    const cv::Mat grey = GreyOf(page.picture);
    cv::Mat smallInk;
    cv::dilate(small, smallInk, cv::Mat());
    EXPECT_EQ(cv::countNonZero((spread >= 40) & smallInk), 0) << "black print painted in colour";
    EXPECT_GE(ShareOf(grey == 0, small), 0.9);
    const cv::Mat blue = (out[0] >= out[2] + 40) & (grey < 200);
    EXPECT_GE(ShareOf(blue, pen), 0.97) << "the pen's line not blue throughout";
}

// The words a pen wrote come out alike: where a blue pen presses less its
// line is greyer, too grey to be taken for colour by itself, and is still
// taken for that pen's, not painted black.
TEST(FilterPage, BwPaintsTheWeakerWordsOfAColouredPenInItsColour) {
    cv::Mat picture;
    cv::resize(PrintedPage(false).picture, picture, {}, 2, 2, cv::INTER_NEAREST);
    const auto write = [&](const char* text, cv::Point at, cv::Scalar colour) {
        cv::Mat word = cv::Mat::zeros(picture.size(), CV_8UC1);
        cv::putText(word, text, at, cv::FONT_HERSHEY_SCRIPT_SIMPLEX, 1.6, 255, 4);
        picture.setTo(colour, word);
        return word;
    };
    write("firm blue", {100, 1560}, cv::Scalar(150, 40, 30));
    write("firm blue", {700, 1560}, cv::Scalar(150, 40, 30));
    const cv::Mat weak = write("lighter", {300, 1660}, cv::Scalar(100, 72, 65));

    const FilteredPage page = Filter(Photographed(picture), PageFilter::Bw);
    ASSERT_EQ(page.picture.type(), CV_8UC3);
    cv::Mat out[3];
    cv::split(page.picture, out);
    const cv::Mat blue = out[0] >= out[2] + 15;
    EXPECT_GE(ShareOf(blue, Core(weak)), 0.8);
}

TEST(FilterPage, DespeckleRemovesAnIsolatedSpeckAndKeepsAFullStop) {
    TestPage printed = PrintedPage(false);
    // Small print ending in a full stop, and a speck of one pixel in the
    // margin: at this page's resolution the full stop is a few pixels.
    cv::putText(printed.picture, "small print.", {50, 620}, cv::FONT_HERSHEY_SIMPLEX, 0.4,
                cv::Scalar::all(20), 1, cv::LINE_8);
    const cv::Point speck(560, 420);
    printed.picture.at<cv::Vec3b>(speck) = {20, 20, 20};
    const cv::Mat photo = Photographed(printed.picture);
    const cv::Rect fullStop(120, 612, 10, 10);

    const FilteredPage kept = Filter(photo, PageFilter::Bw);
    const FilteredPage clean = Filter(photo, PageFilter::Bw, true);
    ASSERT_EQ(kept.picture.at<uchar>(speck), 0) << "the speck should be there without despeckle";
    EXPECT_EQ(clean.picture.at<uchar>(speck), 255);
    ASSERT_GT(cv::countNonZero(kept.picture(fullStop) == 0), 0);
    EXPECT_TRUE(SameImage(clean.picture(fullStop), kept.picture(fullStop)));
    EXPECT_TRUE(
        SameImage(clean.picture(cv::Rect(0, 0, 600, 400)), kept.picture(cv::Rect(0, 0, 600, 400))));
}

// ---- Auto

TEST(FilterPage, AutoWhitensAPageWithColourAndGreysTheRest) {
    const struct {
        const char* name;
        bool stamp;
        PageFilter chosen;
        int type;
    } cases[] = {
        {"a page with a red stamp", true, PageFilter::Whiten, CV_8UC3},
        {"a page of black print", false, PageFilter::Grey, CV_8UC1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat photo = Photographed(PrintedPage(c.stamp).picture);
        const FilteredPage page = Filter(photo, PageFilter::Auto);
        EXPECT_EQ(page.applied, c.chosen);
        EXPECT_EQ(page.picture.type(), c.type);
        EXPECT_TRUE(SameImage(page.picture, Filter(photo, c.chosen).picture));
    }
}

TEST(FilterPage, AutoGreysAGreyPicture) {
    const cv::Mat grey = GreyOf(Photographed(PrintedPage(true).picture));
    const FilteredPage page = Filter(grey, PageFilter::Auto);
    EXPECT_EQ(page.applied, PageFilter::Grey);
    EXPECT_EQ(page.picture.type(), CV_8UC1);
}

// ---- The page's edges

// A sliver of the desk left along an edge is paper to every filter: white in
// bw, which stays one bit, and no colour for auto; print a little farther in,
// and a rule that runs along the edge a little inside it, stay.
TEST(FilterPage, ASliverOfDeskAlongAnEdgeIsPaperAndNoColour) {
    const struct {
        const char* name;
        cv::Rect sliver;
        cv::Scalar colour;
    } cases[] = {
        {"dark cloth at the left", {0, 0, 12, 850}, cv::Scalar(45, 40, 38)},
        {"wood at the bottom", {0, 836, 600, 14}, cv::Scalar(60, 105, 165)},
        {"wood at the right", {590, 0, 10, 850}, cv::Scalar(60, 105, 165)},
        {"a shadow at the top", {0, 0, 600, 8}, cv::Scalar(90, 95, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPage printed = PrintedPage(false);
        // A rule 6 pixels inside the edges, which is print and no sliver.
        cv::rectangle(printed.picture, cv::Rect(20, 20, 560, 810), cv::Scalar::all(20), 2);
        cv::Mat photo = Photographed(printed.picture);
        photo(c.sliver).setTo(c.colour);

        const FilteredPage bw = Filter(photo, PageFilter::Bw);
        ASSERT_TRUE(bw.bilevel) << "the sliver should count as no colour";
        EXPECT_EQ(cv::countNonZero(bw.picture(c.sliver) == 0), 0);
        EXPECT_GE(ShareOf(bw.picture == 0, Core(printed.text)), 0.98);
        EXPECT_GT(cv::countNonZero(bw.picture(cv::Rect(21, 100, 1, 600)) == 0), 590)
            << "the rule inside the edge";
        EXPECT_EQ(Filter(photo, PageFilter::Auto).applied, PageFilter::Grey);
        const cv::Mat whitened = GreyOf(Filter(photo, PageFilter::Whiten).picture);
        EXPECT_GE(cv::mean(whitened(c.sliver))[0], 245);
    }
}

// Something dark along an edge that reaches deeper than a sliver may (a
// photograph printed to the edge, 12 % of the page deep) is no sliver, nor is
// print that stops short of the edge; a sliver is found to its inner edge.
TEST(EdgeSliverMask, FindsOnlyWhatRunsFromTheEdgeNoDeeperThanASliver) {
    const struct {
        const char* name;
        cv::Rect dark;
        bool sliver;
    } cases[] = {
        {"a band 12 % deep at the top", {0, 0, 600, 100}, false},
        {"a block 3 pixels from the left edge", {3, 300, 10, 200}, false},
        {"a sliver 10 pixels deep at the left", {0, 0, 10, 850}, true},
        {"a sliver 10 pixels deep along half the bottom", {0, 840, 300, 10}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat photo = Photographed(PrintedPage(false).picture);
        photo(c.dark).setTo(cv::Scalar::all(35));
        const cv::Mat mask = EdgeSliverMask(photo);
        if (c.sliver) {
            EXPECT_EQ(cv::countNonZero(mask(c.dark)), c.dark.area());
            // No more than a reduced pixel or two beyond it.
            cv::Rect wider = c.dark;
            wider -= cv::Point(6, 6);
            wider += cv::Size(12, 12);
            EXPECT_EQ(cv::countNonZero(mask),
                      cv::countNonZero(mask(wider & cv::Rect(0, 0, 600, 850))));
        } else {
            EXPECT_EQ(cv::countNonZero(mask), 0);
        }
    }
}

// ---- Pictures of every kind

struct Format {
    const char* name;
    cv::Mat (*convert)(const cv::Mat& bgr);
};

void PrintTo(const Format& format, std::ostream* out) {
    *out << format.name;
}

cv::Mat As16Bit(const cv::Mat& bgr) {
    cv::Mat wide;
    bgr.convertTo(wide, CV_16UC3, 257); // 255 becomes 65535
    return wide;
}
cv::Mat AsFloat(const cv::Mat& bgr) {
    cv::Mat unit;
    bgr.convertTo(unit, CV_32FC3, 1.0 / 255); // floating point runs from 0 to 1
    return unit;
}
cv::Mat AsDouble(const cv::Mat& bgr) {
    cv::Mat unit;
    bgr.convertTo(unit, CV_64FC3, 1.0 / 255);
    return unit;
}
cv::Mat AsBgra(const cv::Mat& bgr) {
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    // An alpha that varies, which the filters leave out.
    cv::Mat alpha(bgr.size(), CV_8UC1);
    cv::RNG(3).fill(alpha, cv::RNG::UNIFORM, 0, 256);
    cv::insertChannel(alpha, bgra, 3);
    return bgra;
}

class FilterFormatTest : public ::testing::TestWithParam<Format> {};

// Deeper samples and an alpha channel give what the 8-bit BGR page they
// stand for gives.
TEST_P(FilterFormatTest, GivesWhatTheEightBitPageGives) {
    const cv::Mat photo = Photographed(PrintedPage(true).picture);
    const cv::Mat converted = GetParam().convert(photo);
    for (PageFilter filter :
         {PageFilter::Whiten, PageFilter::Grey, PageFilter::Bw, PageFilter::Auto}) {
        SCOPED_TRACE(PageFilterName(filter));
        const FilteredPage expected = Filter(photo, filter);
        const FilteredPage page = Filter(converted, filter);
        EXPECT_TRUE(SameImage(page.picture, expected.picture));
        EXPECT_EQ(page.applied, expected.applied);
        EXPECT_EQ(page.paperBefore, expected.paperBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FilterFormatTest,
                         ::testing::Values(Format{"Bgr16", As16Bit}, Format{"Bgr32F", AsFloat},
                                           Format{"Bgr64F", AsDouble}, Format{"Bgra", AsBgra}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FilterPage, TakesTinyEmptyAndOddPicturesWithoutFailing) {
    cv::RNG random(9);
    std::vector<std::pair<std::string, cv::Mat>> pictures{{"empty", cv::Mat()}};
    for (int depth : {CV_8U, CV_8S, CV_16U, CV_16S, CV_32S, CV_32F, CV_64F}) {
        for (int channels = 1; channels <= 4; ++channels) {
            for (const cv::Size size :
                 {cv::Size(1, 1), cv::Size(2, 7), cv::Size(500, 1), cv::Size(31, 40)}) {
                cv::Mat unit(size, CV_MAKETYPE(CV_32F, channels));
                random.fill(unit, cv::RNG::UNIFORM, 0, 1);
                cv::Mat picture;
                const bool floating = depth == CV_32F || depth == CV_64F;
                unit.convertTo(picture, CV_MAKETYPE(depth, channels), floating ? 1 : 200);
                pictures.emplace_back(cv::typeToString(picture.type()) + " " +
                                          std::to_string(size.width) + "x" +
                                          std::to_string(size.height),
                                      picture);
            }
        }
    }
    cv::Mat odd(20, 20, CV_32FC3, cv::Scalar(0.5f, 2.0f, -1.0f));
    odd.at<cv::Vec3f>(3, 4) = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), 0.25f};
    pictures.emplace_back("floating point beyond 0..1, NaN and infinity", odd);

    for (const auto& [name, picture] : pictures) {
        for (PageFilter filter : Filters) {
            for (bool despeckle : {false, true}) {
                SCOPED_TRACE(name + " " + PageFilterName(filter) +
                             (despeckle ? " despeckled" : ""));
                FilteredPage page;
                ASSERT_NO_THROW(page = Filter(picture, filter, despeckle));
                ASSERT_EQ(page.picture.size(), picture.size());
                if (filter == PageFilter::None || picture.empty())
                    continue;
                EXPECT_EQ(page.picture.depth(), CV_8U);
                EXPECT_TRUE(page.picture.channels() == 1 || page.picture.channels() == 3);
                EXPECT_TRUE(page.paperBefore.has_value());
            }
        }
    }
}

TEST(FilterPage, RefusesPicturesOfMoreThanFourChannelsUnlessLeftAsTheyAre) {
    const cv::Mat five = cv::Mat::zeros(8, 8, CV_8UC(5));
    for (PageFilter filter :
         {PageFilter::Whiten, PageFilter::Grey, PageFilter::Bw, PageFilter::Auto}) {
        SCOPED_TRACE(PageFilterName(filter));
        EXPECT_THROW(Filter(five, filter), std::invalid_argument);
    }
    EXPECT_EQ(Filter(five, PageFilter::None).picture.data, five.data);
}

} // namespace
