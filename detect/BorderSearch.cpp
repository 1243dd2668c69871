/*
 * Converts the bitmap to one bit per pixel, builds one dark-pixel plane that all four candidate
 * searches share, and hands their lists to the corner search; a side without candidates means no
 * border.
 */
#include "detect/BorderSearch.h"

#include "detect/CandidateSearch.h"
#include "detect/CornerSearch.h"
#include "detect/DarkPlane.h"

std::optional<Quad> FindBorderCorners(TBitmap& bitmap) {
    // This must come before the plane is built, since DarkPlane throws for any other format.
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    if (bitmap.Width() < MinimumSearchSize || bitmap.Height() < MinimumSearchSize) {
        return std::nullopt;
    }
    const DarkPlane plane(bitmap);
    CandidateLists lists;
    // A side without candidates ends the search; the later sides are not
    // searched then.
    lists.top = TopLines(plane);
    if (lists.top.empty())
        return std::nullopt;
    lists.bottom = BottomLines(plane);
    if (lists.bottom.empty())
        return std::nullopt;
    lists.left = LeftLines(plane);
    if (lists.left.empty())
        return std::nullopt;
    lists.right = RightLines(plane);
    if (lists.right.empty())
        return std::nullopt;
    return SearchCorners(plane, lists);
}
