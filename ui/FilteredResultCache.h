#pragma once

#include "page/PageFilter.h"

#include <opencv2/core/mat.hpp>

// The filtered copy of the result last shown, and what it was made of. The
// result itself is held (shared): while it is held its pixels cannot be
// freed and handed to another picture at the same address, so that the same
// address, size and type mean the same picture.
class FilteredResultCache {
  public:
    // The held page was filtered from `result` with the filter of `with`.
    bool Holds(const cv::Mat& result, const PageFilterOptions& with) const {
        return m_from.data == result.data && m_from.size == result.size &&
               m_from.type() == result.type() && m_with.filter == with.filter;
    }
    // Holds `page`, filtered from `result` as `with` says.
    void Keep(const cv::Mat& result, const PageFilterOptions& with, FilteredPage page) {
        m_page = std::move(page);
        m_from = result;
        m_with = with;
    }
    // Holds nothing: an empty page.
    void Forget() {
        m_page = {};
        m_from.release();
    }
    const FilteredPage& Page() const { return m_page; }

  private:
    FilteredPage m_page;
    cv::Mat m_from;
    PageFilterOptions m_with;
};
