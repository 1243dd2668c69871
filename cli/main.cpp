#include "cli/CommandLine.h"

#include <clocale>
#include <iostream>

#include <opencv2/core/utils/logger.hpp>

int main(int argc, char** argv) {
    // The zoom text is read with the user's decimal separator.
    std::setlocale(LC_ALL, "");
    // Files that cannot be read are reported in our own words; the image
    // library's warnings about them would only repeat it.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    return RunCommandLine({argv + 1, argv + argc}, std::cout, std::cerr);
}
