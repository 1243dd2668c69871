// Writes the generated photo set to a folder for looking at:
//   zarquent_make_photos OUTDIR [COUNT] [LONGSIDE]
// makes KIND-SEED.png for every kind and the seeds 1 to COUNT (5 unless given)
// with the long side LONGSIDE (1000 unless given), and truth.txt with one line
// per picture: its file name, the outline's corners as eight numbers in Quad
// order (x y of the top-left, top-right, bottom-right, bottom-left) or "none",
// and the subject's aspect (width / height, 0 without one).
#include "tests/sheet/PhotoSet.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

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
    std::ofstream truth(folder / "truth.txt");
    truth.precision(10);
    for (PhotoKind kind : AllPhotoKinds) {
        for (int seed = 1; seed <= count; ++seed) {
            const Photo photo = MakePhoto(kind, static_cast<std::uint32_t>(seed), longSide);
            const std::string name =
                std::string(KindName(kind)) + "-" + std::to_string(seed) + ".png";
            if (!cv::imwrite((folder / name).string(), photo.image))
                throw std::runtime_error("Cannot create file \"" + (folder / name).string() + "\"");
            truth << name;
            if (photo.outline) {
                for (const PointF& corner : photo.outline->corners)
                    truth << ' ' << corner.x << ' ' << corner.y;
            } else {
                truth << " none";
            }
            truth << ' ' << photo.aspect << '\n';
        }
    }
    if (!truth)
        throw std::runtime_error("Cannot write \"" + (folder / "truth.txt").string() + "\"");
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
