// The filtered result is made again only for another picture or filter.
#include "ui/FilteredResultCache.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

TEST(FilteredResultCache, HoldsOnlyTheSamePictureWithTheSameFilter) {
    FilteredResultCache cache;
    const PageFilterOptions grey{PageFilter::Grey, false};
    cv::Mat result(8, 6, CV_8UC3, cv::Scalar::all(200));
    EXPECT_FALSE(cache.Holds(result, grey));

    cache.Keep(result, grey, FilteredPage{cv::Mat(8, 6, CV_8UC1), PageFilter::Grey});
    EXPECT_TRUE(cache.Holds(result, grey));
    EXPECT_EQ(cache.Page().applied, PageFilter::Grey);
    EXPECT_FALSE(cache.Holds(result, {PageFilter::Whiten, false}));
    EXPECT_FALSE(cache.Holds(result.clone(), grey));
    EXPECT_FALSE(cache.Holds(result(cv::Rect(0, 0, 6, 4)), grey));

    // Held, the picture's pixels outlive the caller's copy: a new picture
    // cannot take their address.
    const uchar* held = result.data;
    result.release();
    const cv::Mat next(8, 6, CV_8UC3, cv::Scalar::all(10));
    EXPECT_NE(next.data, held);
    EXPECT_FALSE(cache.Holds(next, grey));

    cache.Forget();
    EXPECT_TRUE(cache.Page().picture.empty());
    EXPECT_FALSE(cache.Holds(next, grey));
}
