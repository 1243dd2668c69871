#pragma once

#include "core/FileError.h"
#include "core/Outcome.h"

#include <opencv2/core/types.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

// Why one page of a document could not be made, as a value: which page and
// what failed. Each front end puts it into its own words once.
struct PageFailure {
    enum class What {
        NoCorners,  // the page has no corners yet
        Unreadable, // its photo cannot be loaded: `file` says why (no such
                    // file, beyond the pixel limit, no picture, ...)
        Declined,   // the straightening declined its corners: `outcome` says why
        Reading,    // the text engine failed on the page: `detail` in its words
        TooLong,    // the page, `pixels` at `dpi`, is longer than PDF readers take
    };
    What what = What::NoCorners;
    std::size_t page = 0; // its place in the document, from 0
    std::string source;   // its photo's path
    FileError file;
    Outcome outcome = Outcome::Done;
    std::string detail;
    cv::Size pixels;
    double dpi = 0;

    static PageFailure NoCorners(std::size_t page, std::string source) {
        return {What::NoCorners, page, std::move(source), {}, Outcome::Done, {}, {}, 0};
    }
    static PageFailure Unreadable(std::size_t page, std::string source, FileError file) {
        return {What::Unreadable, page, std::move(source), std::move(file), Outcome::Done, {},
                {}, 0};
    }
    static PageFailure Declined(std::size_t page, std::string source, Outcome outcome) {
        return {What::Declined, page, std::move(source), {}, outcome, {}, {}, 0};
    }
    static PageFailure Reading(std::size_t page, std::string source, std::string detail) {
        return {What::Reading, page, std::move(source), {}, Outcome::Done, std::move(detail),
                {}, 0};
    }
    static PageFailure TooLong(std::size_t page, std::string source, cv::Size pixels,
                               double dpi) {
        return {What::TooLong, page, std::move(source), {}, Outcome::Done, {}, pixels, dpi};
    }

    friend bool operator==(const PageFailure&, const PageFailure&) = default;
};

// A document that could not be written because one of its pages could not be
// made. Its message is a diagnostic in English; the front ends tell the user
// from Failure().
class PageFailedError : public std::runtime_error {
  public:
    explicit PageFailedError(PageFailure failure)
        : std::runtime_error("page " + std::to_string(failure.page + 1) + " ('" + failure.source +
                             "') cannot be made"),
          m_failure(std::move(failure)) {}
    const PageFailure& Failure() const { return m_failure; }

  private:
    PageFailure m_failure;
};
