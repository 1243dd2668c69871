// Writes the binary seed inputs of the fuzz targets into OUTDIR/<target>/:
// pictures in every format the image library encodes, for the decoder, and
// inputs in the fuzz targets' own encoding (see FuzzBytes and FuzzPictures)
// that draw frames, sheets and quads, for the others. Text seeds live in
// fuzz/corpus. Usage: fuzz_seeds OUTDIR

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace fs = std::filesystem;

namespace {

// Builds an input field by field, the way FuzzBytes reads it.
class Seed {
  public:
    // Appends only the low eight bits of b, so larger or negative values wrap; it returns the seed
    // so that fields can be chained.
    Seed& Byte(int b) {
        m_bytes.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }
    // Little-endian, low byte first, and bits above 15 are dropped: Word(300) appends 0x2C and
    // then 0x01.
    Seed& Word(int w) { return Byte(w & 0xFF).Byte(w >> 8 & 0xFF); }
    // Two words, low half first, so the four bytes come out little-endian: Long(1234) gives 0xD2,
    // 0x04, 0x00, 0x00.
    Seed& Long(std::uint32_t v) {
        return Word(static_cast<int>(v & 0xFFFF)).Word(static_cast<int>(v >> 16));
    }
    // What FuzzBytes::Between(low, high) reads as value.
    Seed& Between(int low, int value) { return Word(value - low); }
    // Copies the characters raw with no length before them; here it splices one seed's bytes into
    // another.
    Seed& Text(const std::string& text) {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

  private:
    std::vector<std::uint8_t> m_bytes;
};

// Creates the folder and its parents first, then replaces any file of that name; a failed write is
// not reported.
void Save(const fs::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A position as FuzzPictures reads it: Between(-4, side + 3).
Seed& Position(Seed& seed, int x, int y) {
    // Each coordinate is written as its offset from -4, so Position(seed, 3, 0) writes the words 7
    // and 4, and coordinates down to -4 can be written.
    return seed.Between(-4, x).Between(-4, y);
}

// A drawn bitmap of width by height (OneBitBitmap's encoding) with one
// four-cornered outline of the given thickness.
Seed FramedBitmap(int smallest, int width, int height, int inset, int tilt, int thickness) {
    // Width and height are written as offsets from smallest, so with smallest 51 a width of 60 is
    // the word 9.
    Seed seed;
    seed.Between(smallest, width).Between(smallest, height).Byte(1);
    seed.Byte(1).Byte(1).Byte(thickness - 1); // one shape: an outline
    // The corners go round from the top left, each pulled in by inset, and tilt shifts one end of
    // every side, so a nonzero tilt skews the outline.
    Position(seed, inset, inset + tilt);
    Position(seed, width - 1 - inset, inset);
    Position(seed, width - 1 - inset - tilt, height - 1 - inset);
    Position(seed, inset, height - 1 - inset - tilt);
    return seed;
}

void DecoderSeeds(const fs::path& folder) {
    // Every other picture below is derived from this random grey one, so each format and depth
    // carries the same content.
    cv::Mat grey(12, 17, CV_8UC1);
    cv::randu(grey, 0, 256);
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    cv::Mat alpha;
    cv::cvtColor(colour, alpha, cv::COLOR_BGR2BGRA);
    cv::Mat deep;
    // The factor 257 stretches 0..255 onto the whole 16-bit range 0..65535, and 1/255 maps it onto
    // 0..1 for floats.
    colour.convertTo(deep, CV_16U, 257);
    cv::Mat real;
    colour.convertTo(real, CV_32F, 1 / 255.0);
    // The pictures are held by reference, which is fine because the Mats above outlive the table.
    const struct {
        const char* extension;
        const cv::Mat& picture;
    } formats[] = {{".png", grey},   {".png", alpha},  {".png", deep},    {".jpg", colour},
                   {".jpg", grey},   {".bmp", colour}, {".bmp", grey},    {".tif", deep},
                   {".tif", real},   {".tif", alpha},  {".webp", colour}, {".pgm", grey},
                   {".ppm", colour}, {".pam", alpha},  {".pfm", real},    {".hdr", real},
                   {".exr", real},   {".jp2", colour}, {".ras", colour}};
    // k counts only the files written, so the names stay consecutive when a format is skipped.
    int k = 0;
    for (const auto& format : formats) {
        std::vector<std::uint8_t> bytes;
        try {
            // A false return also skips the format, just as a thrown exception does.
            if (!cv::imencode(format.extension, format.picture, bytes))
                continue;
        } catch (const cv::Exception&) {
            continue; // a format this build of the library cannot write
        }
        Save(folder, "picture" + std::to_string(k++) + format.extension, bytes);
        // Only the three-channel JPEG gets the EXIF copy, so turned.jpg is written once.
        if (std::string(format.extension) == ".jpg" && format.picture.channels() == 3) {
            // The same JPEG with an EXIF block saying "turned clockwise" (6),
            // put in right after the start-of-image marker.
            const std::vector<std::uint8_t> exif{
                0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0x00, 0x00, 'M',  'M',
                0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, 0x03,
                0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
            // Keeps the two-byte start-of-image marker, then the EXIF segment, then the rest of
            // the encoded stream unchanged.
            std::vector<std::uint8_t> turned(bytes.begin(), bytes.begin() + 2);
            turned.insert(turned.end(), exif.begin(), exif.end());
            turned.insert(turned.end(), bytes.begin() + 2, bytes.end());
            Save(folder, "turned.jpg", turned);
        }
    }
    // A multi-page TIFF, whose later frames are decoded one by one.
    cv::imwritemulti((folder / "pages.tif").string(), std::vector<cv::Mat>{grey, colour, deep});
}

// A colour, a grey and a progressive colour JPEG; an encode that fails writes nothing.
void JpegFrameSeeds(const fs::path& folder) {
    cv::Mat colour(9, 14, CV_8UC3);
    cv::randu(colour, 0, 256);
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    const std::vector<int> progressive{cv::IMWRITE_JPEG_PROGRESSIVE, 1};
    const struct {
        const char* name;
        const cv::Mat& picture;
        std::vector<int> options;
    } jpegs[] = {{"colour.jpg", colour, {}}, {"grey.jpg", grey, {}},
                 {"progressive.jpg", colour, progressive}};
    for (const auto& jpeg : jpegs) {
        std::vector<std::uint8_t> bytes;
        if (cv::imencode(".jpg", jpeg.picture, bytes, jpeg.options))
            Save(folder, jpeg.name, bytes);
    }
}

void BorderSearchSeeds(const fs::path& folder) {
    const struct {
        int width, height, inset, tilt, thickness;
    } frames[] = {{60, 56, 3, 0, 1},
                  {64, 64, 6, 2, 2},
                  {51, 51, 0, 0, 1},
                  {140, 150, 8, 5, 2},
                  {100, 70, 4, 3, 3}};
    int k = 0;
    for (const auto& f : frames) {
        Seed seed;
        seed.Byte(1); // the larger bitmaps
        // Because sizes are offsets from 51, every side listed here is at least 51; the 51 by 51
        // entry writes zero offsets and an outline on the very edge.
        const Seed frame = FramedBitmap(51, f.width, f.height, f.inset, f.tilt, f.thickness);
        seed.Text(std::string(frame.Bytes().begin(), frame.Bytes().end()));
        Save(folder, "frame" + std::to_string(k++), seed.Bytes());
    }
}

// In fuzz_coverage a first byte with a remainder after dividing by 4 selects the segment checks,
// and 0 selects the probe pairs.
void CoverageSeeds(const fs::path& folder) {
    // A frame, then segments along its top side and across it.
    Seed plane;
    plane.Byte(1);
    // The smallest side of 1 matches OneBitBitmap(in, 1, 64) on that path.
    const Seed frame = FramedBitmap(1, 40, 30, 2, 1, 1);
    plane.Text(std::string(frame.Bytes().begin(), frame.Bytes().end()));
    // CheckSegments reads this byte as the third plane's switch point.
    plane.Byte(7);
    for (int k = 0; k < 8; ++k)
        plane.Word(2 + 4 * k).Word(3).Word(37 - 3 * k).Word(2 + k % 2);
    Save(folder, "segments", plane.Bytes());

    // A long, narrow bitmap with a frame, and probe pairs along it.
    Seed pairs;
    // Byte 0, since 0 % 4 == 0, takes the long, narrow bitmap and the probe-pair checks.
    pairs.Byte(0);
    // 190 pixels tall, so the spans along the columns are longer than the 64 pixels that counting
    // needs.
    const Seed tall = FramedBitmap(51, 60, 190, 4, 3, 2);
    pairs.Text(std::string(tall.Bytes().begin(), tall.Bytes().end()));
    // In CheckProbePairs' order: 0 is even, so columns with top and bottom sides; 0 and 189 for
    // from and to, the whole height; then 1, which leaves a remainder after dividing by 3, so the
    // next byte, 30, becomes countAfter.
    pairs.Byte(0).Word(0).Word(189).Byte(1).Byte(30);
    for (int k = 0; k < 8; ++k)
        pairs.Word(5 + 20 * k).Word(6 + 20 * k);
    Save(folder, "probe-pairs", pairs.Bytes());
}

void SheetSeeds(const fs::path& folder) {
    const struct {
        int type; // index into FuzzPicture's types
        int width, height;
        int corners[8];
    } sheets[] = {{0, 64, 48, {8, 6, 56, 9, 53, 42, 6, 39}},
                  {1, 60, 60, {-2, 10, 50, 2, 58, 55, 5, 58}},
                  {3, 48, 64, {6, 4, 42, 6, 44, 60, 3, 58}},
                  {6, 64, 40, {10, 5, 54, 5, 54, 35, 10, 35}}};
    int k = 0;
    for (const auto& s : sheets) {
        Seed seed;
        // The picture type, then the sizes as offsets from 1.
        seed.Byte(s.type).Between(1, s.width).Between(1, s.height).Byte(1);
        seed.Byte(45); // the ground
        for (int c = 0; c < 4; ++c)
            Position(seed, s.corners[2 * c], s.corners[2 * c + 1]);
        // The last value differs per sheet, 1234 plus its index.
        seed.Byte(225).Byte(0).Byte(0).Byte(12).Long(1234u + static_cast<unsigned>(k));
        Save(folder, "sheet" + std::to_string(k++), seed.Bytes());
    }
}

void CornerSeeds(const fs::path& folder) {
    const struct {
        int route; // 0 clicks, 1 RectifyOnto
        int corners[8];
        int size; // SizeText's choice
    } quads[] = {{1, {2, 3, 30, 1, 35, 26, 1, 28}, 2}, {1, {2, 3, 30, 1, 35, 26, 1, 28}, 1},
                 {1, {30, 1, 2, 3, 1, 28, 35, 26}, 0}, {1, {0, 0, 10, 0, 10, 10, 0, 10}, 3},
                 {0, {5, 5, 60, 5, 60, 40, 5, 40}, 0}, {1, {4, 4, 4, 4, 4, 4, 4, 4}, 2},
                 {1, {1, 1, 20, 1, 20, 1, 1, 1}, 1}};
    int k = 0;
    // The list includes a quad with all four corners on one point and one whose corners lie on a
    // line.
    for (const auto& q : quads) {
        Seed seed;
        seed.Byte(q.route);
        for (const int c : q.corners)
            seed.Byte(0).Between(-16, c);
        seed.Byte(q.size);
        // Only size choice 3 carries two more words.
        if (q.size == 3)
            seed.Word(24).Word(16);
        seed.Between(1, 40).Between(1, 30).Byte(k).Byte(k / 2);
        if (q.route == 0) {
            // Zoom 100, and the corners as clicks.
            seed.Byte(1);
            for (int c = 0; c < 4; ++c)
                seed.Byte(1).Between(-20, q.corners[2 * c]).Between(-20, q.corners[2 * c + 1]);
        }
        Save(folder, "quad" + std::to_string(k++), seed.Bytes());
    }
}

void SorterSeeds(const fs::path& folder) {
    for (int pattern = 0; pattern < 5; ++pattern) {
        Seed seed;
        // Pattern 0 gets 0 in the first long and the others get 6; the second long differs per
        // pattern.
        seed.Byte(0).Word(500).Byte(pattern).Long(pattern == 0 ? 0 : 6).Long(77u + pattern);
        Save(folder, "run" + std::to_string(pattern), seed.Bytes());
    }
    Seed script;
    script.Byte(1).Word(2 + 8); // capacity 8
    // Six values, each after a zero byte.
    for (const int value : {3, 1, 3, 0, 2, 1})
        script.Byte(0).Byte(value);
    script.Byte(0x11).Byte(2).Byte(3).Byte(2).Byte(3).Byte(1).Byte(2).Byte(2);
    Save(folder, "script", script.Bytes());
}

} // namespace

int main(int argc, char** argv) {
    // Any argument count other than one folder prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    const fs::path out = argv[1];
    // Each target's seeds go into a subfolder named after the target.
    DecoderSeeds(out / "fuzz_decode");
    JpegFrameSeeds(out / "fuzz_jpeg_frame");
    BorderSearchSeeds(out / "fuzz_border_search");
    CoverageSeeds(out / "fuzz_coverage");
    SheetSeeds(out / "fuzz_sheet");
    CornerSeeds(out / "fuzz_corners");
    SorterSeeds(out / "fuzz_sorter");
    return 0;
}
