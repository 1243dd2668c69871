// The shortest program on the same libraries that does what a correction
// must: decode the photo, warp the quad onto a rectangle, encode the result.
//   fastpath_shortest INPUT OUTPUT RIGHT BOTTOM WIDTH HEIGHT X1 Y1 X2 Y2 X3 Y3 X4 Y4
// maps the corners (Quad order) to (0, 0), (RIGHT, 0), (RIGHT, BOTTOM),
// (0, BOTTOM) in a picture of WIDTH by HEIGHT.
#include <cstdlib>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

int main(int argc, char** argv) {
    if (argc != 15)
        return 2;
    const auto number = [&](int k) { return static_cast<float>(std::atof(argv[k])); };
    const float right = number(3);
    const float bottom = number(4);
    const cv::Point2f to[] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
    cv::Point2f from[4];
    for (int k = 0; k < 4; ++k)
        from[k] = {number(7 + 2 * k), number(8 + 2 * k)};

    const cv::Mat photo = cv::imread(argv[1]);
    cv::Mat straight;
    cv::warpPerspective(photo, straight, cv::getPerspectiveTransform(from, to),
                        cv::Size(std::atoi(argv[5]), std::atoi(argv[6])));
    return cv::imwrite(argv[2], straight) ? 0 : 1;
}
