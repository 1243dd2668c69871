/*
 * Checks that RefuseToLoad reports, as a FileError value and before any decoding, what stops a
 * path from being loaded, and that SaveFileAtomic throws a SaveError carrying such a value. Each
 * table row pairs a path with the expected kind and errno, or with no refusal at all.
 */
#include "core/Errors.h"
#include "core/FileError.h"
#include "core/ImageFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

namespace {

using What = FileError::What;

TEST(RefuseToLoad, SaysWhatStandsInTheWayBeforeAnythingIsDecoded) {
    const TempDir dir;
    const std::string picture = dir.File("p.png");
    ASSERT_TRUE(cv::imwrite(picture, cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(90))));
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // A path that runs through a regular file fails with ENOTDIR, which is reported as a System
    // error and not as a missing file.
    const std::string through = dir.File("p.png/inside.png"); // a file as a folder
    const struct {
        std::string path;
        std::optional<What> what;
        int error;
    } cases[] = {
        {picture, std::nullopt, 0},
        {"", What::NoSuchFile, ENOENT},
        {dir.File("missing.png"), What::NoSuchFile, ENOENT},
        {through, What::System, ENOTDIR},
        {dir.Path(), What::Folder, EISDIR},
        {dir.File("fifo"), What::NotRegular, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<FileError> refusal = RefuseToLoad(c.path);
        // The readable picture must give no refusal, so presence is compared before any field is
        // read.
        ASSERT_EQ(refusal.has_value(), c.what.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->what, *c.what);
            EXPECT_EQ(refusal->error, c.error);
            EXPECT_EQ(refusal->path, c.path);
        }
    }

    // The 40 by 30 picture has 1200 pixels, above the limit of 1000 set here; the variable is
    // removed right after, so later calls no longer see this limit.
    setenv("ZARQUENT_MAX_PIXELS", "1000", 1);
    const std::optional<FileError> large = RefuseToLoad(picture);
    unsetenv("ZARQUENT_MAX_PIXELS");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->what, What::TooLarge);
    EXPECT_EQ(large->size, cv::Size(40, 30));
    EXPECT_EQ(large->limit, 1000u);
}

TEST(SaveError, CarriesWhatFailedAsAValue) {
    const TempDir dir;
    const std::string named = dir.File("page.xyz");
    try {
        SaveFileAtomic(named, cv::Mat(4, 4, CV_8UC1, cv::Scalar(0)));
        ADD_FAILURE() << "saved";
    } catch (const SaveError& e) {
        // An unknown extension is refused with errno 0 and the extension as the last field.
        EXPECT_EQ(e.Error(), FileError(What::UnknownFormat, named, 0, ".xyz"));
    }
    const std::string nowhere = dir.File("no-folder/page.png");
    try {
        SaveFileAtomic(nowhere, cv::Mat(4, 4, CV_8UC1, cv::Scalar(0)));
        ADD_FAILURE() << "saved";
    } catch (const SaveError& e) {
        // A missing folder comes out as a System error with ENOENT.
        EXPECT_EQ(e.Error(), FileError(What::System, nowhere, ENOENT));
    }
}

} // namespace
