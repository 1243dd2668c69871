// Writes the generated photo set to a folder for looking at:
//   zarquent_make_photos OUTDIR [COUNT] [LONGSIDE]
// makes KIND-SEED.jpg for every kind and the seeds 1 to COUNT (5 unless given)
// with the long side LONGSIDE (1000 unless given), and cases.tsv with one row
// per picture (see PhotoCases.h), so that bench/sheet/eval_sheet measures the
// finder on them as on real photos. The JPEG is written at quality 95 over the
// photo's own compression.
#include "tests/sheet/PhotoCases.h"
#include "tests/sheet/PhotoSet.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

namespace {

int PositiveArgument(const char* text) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::logic_error&) {
        used = 0;
    }
    if (used == 0 || text[used] != '\0' || value <= 0)
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

void WritePhotos(const std::filesystem::path& folder, int count, int longSide) {
    std::filesystem::create_directories(folder);
    std::vector<PhotoCase> cases;
    std::vector<PhotoKind> kinds(AllPhotoKinds.begin(), AllPhotoKinds.end());
    kinds.insert(kinds.end(), HardPhotoKinds.begin(), HardPhotoKinds.end());
    for (PhotoKind kind : kinds) {
        for (int seed = 1; seed <= count; ++seed) {
            const Photo photo = MakePhoto(kind, static_cast<std::uint32_t>(seed), longSide);
            const std::string name =
                std::string(KindName(kind)) + "-" + std::to_string(seed) + ".jpg";
            if (!cv::imwrite((folder / name).string(), photo.image, {cv::IMWRITE_JPEG_QUALITY, 95}))
                throw std::runtime_error("Cannot create file \"" + (folder / name).string() + "\"");
            cases.push_back({name, photo.outline, photo.image.cols, photo.image.rows,
                             std::string(KindName(kind))});
        }
    }
    WritePhotoCases(folder, cases);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s OUTDIR [COUNT] [LONGSIDE]\n", argv[0]);
        return 2;
    }
    try {
        WritePhotos(argv[1], argc > 2 ? PositiveArgument(argv[2]) : 5,
                    argc > 3 ? PositiveArgument(argv[3]) : 1000);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
