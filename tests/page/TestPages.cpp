/*
 * Draws synthetic pages for the filter tests and turns them into phone-like photos. PrintedPage
 * inks masks of print, a grey rule and, optionally, a red stamp onto white BGR, then takes as
 * paper whatever a 5 x 5 dilation of all the marks leaves untouched. Photographed reads 3-channel
 * 8-bit input and applies tint, light falloff, a shadow band, blur and seeded noise, so each call
 * gives the same pixels.
 */
#include "tests/page/TestPages.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int Width = 600, Height = 850;

cv::Mat Blank() {
    return cv::Mat::zeros(Height, Width, CV_8UC1);
}

// Draws `mask`'s mark in `colour` onto `page`.
void Ink(cv::Mat& page, const cv::Mat& mask, cv::Scalar colour) {
    page.setTo(colour, mask);
}

} // namespace

TestPage PrintedPage(bool redStamp) {
    TestPage page;
    page.picture = cv::Mat(Height, Width, CV_8UC3, cv::Scalar::all(255));
    page.text = Blank();
    const char* words[] = {"straight", "pages",  "read", "like", "scans",
                           "of",       "paper,", "ink",  "and",  "stamps."};
    for (int line = 0; line < 18; ++line) {
        std::string text;
        for (int k = 0; k < 6; ++k)
            text += std::string(words[(line * 3 + k * 7) % 10]) + " ";
        cv::putText(page.text, text, {50, 90 + 30 * line}, cv::FONT_HERSHEY_SIMPLEX, 0.7, 255, 2);
    }
    Ink(page.picture, page.text, cv::Scalar::all(20));

    page.line = Blank();
    cv::line(page.line, {50, 660}, {550, 660}, 255, 3);
    Ink(page.picture, page.line, cv::Scalar::all(153));

    cv::Mat any = page.text | page.line;
    if (redStamp) {
        page.stamp = Blank();
        cv::circle(page.stamp, {430, 760}, 55, 255, 5);
        cv::putText(page.stamp, "PAID", {388, 772}, cv::FONT_HERSHEY_SIMPLEX, 1.0, 255, 3);
        // The stamp is inked last, so it covers any print it overlaps.
        Ink(page.picture, page.stamp, cv::Scalar(40, 40, 210));
        any |= page.stamp;
    }
    cv::dilate(any, page.paper, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    cv::bitwise_not(page.paper, page.paper);
    return page;
}

cv::Mat Photographed(const cv::Mat& printed) {
    const float tint[3] = {0.82f, 0.93f, 1.0f};
    cv::Mat photo(printed.size(), CV_32FC3);
    const double diagonal = std::hypot(printed.cols, printed.rows);
    for (int y = 0; y < printed.rows; ++y) {
        const uchar* in = printed.ptr<uchar>(y);
        float* out = photo.ptr<float>(y);
        for (int x = 0; x < printed.cols; ++x) {
            // near runs from 0 at the top-left to 1 at the bottom-right, where light falls to 1 -
            // 0.45 = 0.55.
            const double near = 1 - std::hypot(printed.cols - x, printed.rows - y) / diagonal;
            const double light = 1 - 0.45 * near * near;
            // A band of shadow, 30 % deep, across the print from top left.
            const double across = (x + y) / std::sqrt(2.0) - 330;
            // At the band's centre the shadow factor is about 0.70; it fades to 1 within roughly
            // 100 pixels either side.
            const double shadow = 1 - 0.3 / (1 + std::exp((std::abs(across) - 60) / 12));
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] =
                    static_cast<float>(0.88 * light * shadow * tint[c] * in[3 * x + c]);
        }
    }
    cv::GaussianBlur(photo, photo, {0, 0}, 0.7);
    cv::Mat noise(photo.size(), CV_32FC3);
    // The fixed seed makes the noise, with a standard deviation of 3, repeat on every call.
    cv::RNG(5).fill(noise, cv::RNG::NORMAL, 0, 3);
    photo += noise;
    cv::Mat eight;
    // Conversion rounds and saturates, so noise cannot wrap below 0 or above 255.
    photo.convertTo(eight, CV_8UC3);
    return eight;
}
