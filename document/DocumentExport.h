#pragma once

#include "document/DocumentPage.h"
#include "page/PageFilter.h"
#include "pdf/PdfDocument.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Straightens every page onto its corners, runs its filter and writes all of
// them, in their order, into one PDF at `path`, put in place only when it is
// complete; only one page's picture is in memory at a time. A page from a
// JPEG photo goes in as JPEG, a black-and-white page without colour as one
// bit, the others losslessly. `done` hears of each page when it is in.
// Throws std::runtime_error naming the page (from 1) and why when a page
// cannot be made (no corners, unreadable, corners declined), and SaveError
// when the PDF cannot be written; nothing is written then.
// `read`, when given, gives each page its text layer: the words read on the
// straightened page (before and after its filter), boxed in its pixels.
using PageReader = std::function<std::vector<PdfWord>(const cv::Mat& straightened,
                                                      const FilteredPage& filtered)>;
void ExportPages(const std::string& path, const std::vector<DocumentPage>& pages,
                 const PdfPageOptions& options,
                 const std::function<void(std::size_t done)>& done = {},
                 const PageReader& read = {});
