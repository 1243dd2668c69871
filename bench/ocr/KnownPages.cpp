/*
 * Builds A4 test pages whose content is known exactly: English or Chinese prose at a chosen point
 * size, and a bilingual table. It also photographs a page on a desk. Every page starts as
 * BlankPage, and PrintLine appends each printed line's words with their boxes and the line's text,
 * so `words` and `text` follow the drawing order. Prose goes through Wrap before printing.
 * PhotographPage places a page in a tilted, keystoned photo and returns the homography from page
 * pixels to photo pixels.
 */
#include "bench/ocr/KnownPages.h"

#include "core/Utf8.h"
#include "ocr/OcrPage.h"
#include "tests/sheet/Scenery.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int Margin = 240; // 20 millimetres

int Pixels(int points) {
    // Points are 1/72 inch, so a size in points becomes pixels at A4Ppi, rounded to the nearest
    // pixel.
    return int(std::lround(points * A4Ppi / 72.0));
}

const std::vector<std::string> EnglishProse = {
    "A phone held over a desk sees a sheet of paper as a trapezoid, its far edge shorter than the "
    "near one and its corners bent away from the right angles they have.",
    "Straightening maps the four corners back onto a rectangle of the paper's own proportions, "
    "and every letter between them follows.",
    "What is left is a picture of text, and a picture cannot be searched: the words in it are "
    "pixels until something reads them.",
    "Reading them is the work of the recogniser, which finds blocks, paragraphs and lines on the "
    "page and turns each line into characters with a network trained on many printed pages.",
    "Its words come back with boxes, so that a viewer can place each one invisibly over the "
    "picture, exactly where the reader sees it, and select or copy it there.",
    "Numbers such as 42, 3.14 and 2026-12-17 must come back as written, and so must short words "
    "like a, an, of and to, which a careless reader drops.",
    "The margins of a photographed page hold whatever lay around the sheet: a piece of the desk, "
    "the "
    "shadow of its edge, or the black that fills a corner the photo cut off.",
    "None of that is text, and none of it may turn into stray strokes in the searchable copy.",
};

const std::vector<std::string> ChineseProse = {
    "用手机在桌面上拍摄一张纸时，纸张在照片里看起来像一个梯形，远处的边比近处的边短，四个角也不再是"
    "直角。",
    "校正程序把四个角重新映射到一个与纸张实际比例相同的矩形上，角与角之间的每一个字都随之回到原来的"
    "位置。",
    "校正之后得到的只是一张文字的图片，而图片是无法搜索的，除非有程序把其中的文字读出来。",
    "识别程序先在页面上找出文本块、段落和行，然后用经过大量印刷页面训练的网络把每一行变成文字。",
    "每个词都带有它在图片上的位置，阅读器因此可以把文字隐藏地放在图片上，读者看到哪里就能在哪里选择"
    "和复制。",
    "数字和日期，例如二零二六年十二月十七日、第三章和百分之九十五，都必须照原样读出。",
    "照片的边缘常常带着纸张周围的东西：一部分桌面、纸边的阴影，或者照片切掉的角上填充的黑色。",
    "这些都不是文字，也不应该在可搜索的文件里变成多余的竖线或者下划线。",
};

KnownPage BlankPage(std::string name, std::string language) {
    KnownPage page;
    page.name = std::move(name);
    page.language = std::move(language);
    page.picture = cv::Mat(A4Height, A4Width, CV_8UC3, cv::Scalar::all(255));
    return page;
}

void PrintLine(KnownPage& page, TextPrinter& printer, const std::string& line, cv::Point at,
               int em) {
    for (PrintedWord& word : printer.Print(page.picture, line, at, em))
        page.words.push_back(std::move(word));
    page.text += line + "\n";
}

// Lines of the prose that fit between the margins, words kept whole where
// spaces separate them and Chinese broken between any two characters.
std::vector<std::string> Wrap(TextPrinter& printer, const std::string& paragraph, int em) {
    const int width = A4Width - 2 * Margin;
    std::vector<std::string> lines;
    std::string line;
    std::u32string pending; // a word not yet placed
    // A piece joins the current line unless the widened line would pass the margins. A piece on an
    // empty line is always taken, even when wider than the space, so the loop never stalls.
    const auto place = [&](const std::string& piece) {
        const std::string candidate = line.empty() ? piece : line + piece;
        if (!line.empty() && printer.Advance(candidate, em) > width) {
            // Trailing spaces are dropped from a finished line, and leading ones from the piece
            // that starts the next line.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(line);
            std::string rest = piece;
            while (!rest.empty() && rest.front() == ' ')
                rest.erase(rest.begin());
            line = rest;
        } else {
            line = candidate;
        }
    };
    std::string word;
    for (const char32_t c : DecodeUtf8(paragraph)) {
        // A CJK character is a piece of its own, so lines may break before or after it. Any Latin
        // word gathered so far is placed first to keep the order.
        if (IsCjk(c)) {
            if (!word.empty())
                place(word), word.clear();
            std::string one;
            AppendUtf8(one, c);
            place(one);
        } else if (c == U' ') {
            // A word carries its following space, so "a b" places "a " and then, at the end, "b".
            word += ' ';
            place(word), word.clear();
        } else {
            AppendUtf8(word, c);
        }
    }
    if (!word.empty())
        place(word);
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

KnownPage ProsePage(std::string name, std::string language, const std::vector<std::string>& prose,
                    int points) {
    KnownPage page = BlankPage(std::move(name), std::move(language));
    TextPrinter printer;
    const int em = Pixels(points);
    // Lines are 1.5 em apart, and each paragraph adds one more em after its last line.
    const int step = em * 3 / 2;
    int y = Margin;
    // Paragraphs repeat in turn (k modulo the prose's size) until no further line fits above the
    // bottom margin. The inner check stops a paragraph in the middle when the page fills.
    for (std::size_t k = 0; y + em < A4Height - Margin; ++k) {
        for (const std::string& line : Wrap(printer, prose[k % prose.size()], em)) {
            if (y + em >= A4Height - Margin)
                break;
            PrintLine(page, printer, line, {Margin, y}, em);
            y += step;
        }
        y += em; // between paragraphs
    }
    return page;
}

} // namespace

KnownPage EnglishPage(int points) {
    return ProsePage("english-" + std::to_string(points) + "pt", "English", EnglishProse, points);
}

KnownPage ChinesePage(int points) {
    return ProsePage("chinese-" + std::to_string(points) + "pt", "Chinese", ChineseProse, points);
}

KnownPage TablePage() {
    KnownPage page = BlankPage("table-11pt", "Table");
    TextPrinter printer;
    const int em = Pixels(11);
    // The title is printed at 16 points through PrintLine, so it is the first line of page.text,
    // before the rows.
    PrintLine(page, printer, "办公用品清单 Office supplies, December 2026", {Margin, Margin},
              Pixels(16));
    const std::vector<std::vector<std::string>> rows = {
        {"编号", "名称", "Name", "数量", "单价"},
        {"A-101", "扫描仪", "Scanner", "2", "1250.00"},
        {"A-102", "打印纸", "Paper", "40", "23.50"},
        {"A-103", "订书机", "Stapler", "6", "18.90"},
        {"B-201", "文件夹", "Folders", "120", "2.75"},
        {"B-202", "签字笔", "Pens", "300", "1.20"},
        {"B-203", "笔记本", "Notebooks", "85", "6.40"},
        {"C-301", "计算器", "Calculator", "4", "89.00"},
        {"C-302", "剪刀", "Scissors", "10", "7.80"},
        {"C-303", "胶水", "Glue", "25", "3.30"},
        {"D-401", "白板笔", "Markers", "60", "4.50"},
        {"D-402", "回形针", "Clips", "500", "0.05"},
    };
    // The widths sum to 2000 pixels, so the column edges lie at Margin, Margin + 300, and so on up
    // to Margin + 2000.
    const int widths[] = {300, 380, 500, 300, 520};
    const int rowHeight = em * 2;
    // The table starts three title ems below the title's top.
    const int top = Margin + Pixels(16) * 3;
    const int rule = 3;
    int x0 = Margin;
    std::vector<int> xs = {x0};
    for (const int w : widths)
        xs.push_back(xs.back() + w);
    // There are one more horizontal rules than rows. Each is widened by `rule` so it also covers
    // the last vertical rule's width at the right-hand corner.
    for (std::size_t r = 0; r <= rows.size(); ++r)
        cv::rectangle(
            page.picture,
            cv::Rect(xs.front(), top + int(r) * rowHeight, xs.back() - xs.front() + rule, rule),
            cv::Scalar::all(0), cv::FILLED);
    for (const int x : xs)
        cv::rectangle(page.picture, cv::Rect(x, top, rule, int(rows.size()) * rowHeight + rule),
                      cv::Scalar::all(0), cv::FILLED);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // A cell's box starts just inside the rules above and to its left. Its text is
            // indented half an em and centred vertically.
            const cv::Rect cell(xs[c] + rule, top + int(r) * rowHeight + rule,
                                xs[c + 1] - xs[c] - rule, rowHeight - rule);
            const cv::Point at(cell.x + em / 2, cell.y + (cell.height - em) / 2);
            for (PrintedWord& word : printer.Print(page.picture, rows[r][c], at, em))
                page.words.push_back(std::move(word));
            page.cells.push_back({rows[r][c], cell});
            // A row's cells are joined by single spaces, one row per line of page.text.
            line += (c ? " " : "") + rows[r][c];
        }
        page.text += line + "\n";
    }
    return page;
}

PagePhoto PhotographPage(const cv::Mat& page, std::uint32_t seed) {
    using namespace Scenery;
    Random random(seed);
    // Both generators take the same seed. The order of the draws below fixes the scene, so
    // reordering them changes every photo made from a given seed.
    cv::RNG rng(seed);
    // A 12-megapixel portrait photo; the sheet fills most of it, at about
    // the page's own resolution.
    const cv::Size size(3024, 4032);
    const double tilt = Degrees(random, -4, 4);
    const double keystone = Uniform(random, 0.04, 0.10); // the far edge that much shorter
    const double scale = Uniform(random, 1.02, 1.10);
    const cv::Point2d centre(size.width / 2.0 + Uniform(random, -60, 60),
                             size.height / 2.0 + Uniform(random, -60, 60));
    const double w = A4Width * scale, h = A4Height * scale;
    // The corners are centred on the origin in the order top-left, top-right, bottom-right,
    // bottom-left. The top edge is shortened by `keystone`: at 0.05 it spans 0.95 of the bottom
    // edge's width. They are then turned by the tilt and moved to the jittered centre.
    Corners corners = {cv::Point2d(-w / 2 * (1 - keystone), -h / 2),
                       cv::Point2d(w / 2 * (1 - keystone), -h / 2), cv::Point2d(w / 2, h / 2),
                       cv::Point2d(-w / 2, h / 2)};
    for (cv::Point2d& corner : corners)
        corner = centre + Turned(corner, tilt);

    // The sheet's plane has the page's long side as its unit.
    const cv::Rect2d paper(0, 0, double(A4Width) / A4Height, 1);
    const Corners plane = {cv::Point2d(0, 0), cv::Point2d(paper.width, 0),
                           cv::Point2d(paper.width, 1), cv::Point2d(0, 1)};
    std::vector<cv::Point2f> from, to;
    for (std::size_t k = 0; k < 4; ++k) {
        from.emplace_back(float(plane[k].x), float(plane[k].y));
        to.emplace_back(float(corners[k].x), float(corners[k].y));
    }
    // The homography maps the unit-height paper plane onto the sheet's four corners in the photo,
    // and the desk, page and light are all drawn through it.
    const cv::Matx33d planeToPhoto = cv::getPerspectiveTransform(from, to);

    PagePhoto photo;
    photo.image = TexturedDesk(Desk::Wood, size, planeToPhoto, random, rng);
    LayPage(photo.image, Page{page, paper}, planeToPhoto, 0.6);
    Light(photo.image, false, corners, random);
    Photograph(photo.image, 3.0, 85, random());
    // Pixel centres at whole numbers in the page as in the photo.
    const cv::Matx33d pageToPlane(1.0 / A4Height, 0, 0.5 / A4Height, 0, 1.0 / A4Height,
                                  0.5 / A4Height, 0, 0, 1);
    // pageToPlane divides by A4Height and adds half a pixel, so page pixel (0, 0) goes to plane
    // point (0.5 / A4Height, 0.5 / A4Height). The product then takes page pixels straight to photo
    // pixels.
    photo.pageToPhoto = planeToPhoto * pageToPlane;
    return photo;
}
