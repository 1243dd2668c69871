/*
 * Reads the width and height that a picture file's header claims, without decoding any pixels, and
 * handles the pixel limit that decoding is held to. HeaderSize tells the format from the first 64
 * bytes and hands them, or the open stream, to a parser for that format; TiffFrameSize walks a
 * TIFF's chain of directories to a given frame. Every parser ends in Checked, so a size comes back
 * only when both sides are positive and fit an int. MaxPixels and MaxPixelsOrDefault read the
 * limit from the environment, and PrepareImageLibrary copies it into the image library's own
 * setting.
 */
#include "core/PictureHeader.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string_view>
#include <vector>

namespace {

constexpr const char* LimitSetting = "ZARQUENT_MAX_PIXELS";
// Upper bound for a configured limit: 2^40, the 1099511627776 named in MaxPixels' error text.
constexpr std::uint64_t LargestLimit = std::uint64_t{1} << 40;

// The first bytes of a file; headers of the formats read here fit in them,
// except JPEG's, whose segments are walked on the file itself.
std::vector<unsigned char> Head(std::ifstream& file, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
    // A short file yields fewer bytes, so gcount trims the vector; the stream is then left failed,
    // which is why Jpeg and Tiff clear it before seeking.
    bytes.resize(std::size_t(file.gcount()));
    return bytes;
}

// Reads `bytes` bytes most significant first: {0x01, 0x02} gives 258. With more than four bytes
// the first ones would be shifted out of the 32 bits.
std::uint32_t Big(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int k = 0; k < bytes; ++k)
        value = value << 8 | p[k];
    return value;
}

// The same, least significant first: {0x01, 0x02} gives 513.
std::uint32_t Little(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int k = bytes - 1; k >= 0; --k)
        value = value << 8 | p[k];
    return value;
}

// Refuses zero, negative or int-overflowing sides, so a corrupt header yields no empty or wrapped
// cv::Size.
std::optional<cv::Size> Checked(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return std::nullopt;
    return cv::Size(int(width), int(height));
}

std::optional<cv::Size> Jpeg(std::ifstream& file) {
    // The 64-byte head read may have hit end of file and set failbit, which would make every later
    // seek and read fail.
    file.clear();
    file.seekg(2);
    // Walks the segments after the start marker, skipping each by its length until a frame header
    // is met; the count bounds the walk on a file of endless small segments.
    for (int segments = 0; segments < 1000; ++segments) {
        unsigned char marker[4];
        if (!file.read(reinterpret_cast<char*>(marker), 2) || marker[0] != 0xFF)
            return std::nullopt;
        while (marker[1] == 0xFF) // fill bytes
            if (!file.read(reinterpret_cast<char*>(marker + 1), 1))
                return std::nullopt;
        const unsigned char type = marker[1];
        if (type == 0xD8 || (type >= 0xD0 && type <= 0xD7) || type == 0x01)
            continue; // markers without a length
        if (!file.read(reinterpret_cast<char*>(marker + 2), 2))
            return std::nullopt;
        const std::uint32_t length = Big(marker + 2, 2);
        // A length counts its own two bytes, so less than 2 is corrupt.
        if (length < 2)
            return std::nullopt;
        const bool frame =
            type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
        if (frame) {
            unsigned char header[5];
            if (length < 7 || !file.read(reinterpret_cast<char*>(header), 5))
                return std::nullopt;
            // The frame header holds one byte and then height before width, hence header + 3 as
            // width and header + 1 as height.
            return Checked(Big(header + 3, 2), Big(header + 1, 2));
        }
        if (type == 0xDA || type == 0xD9)
            return std::nullopt; // the scan starts before any frame header
        // Skips the segment body; its two length bytes are already read.
        file.seekg(std::streamoff(length - 2), std::ios::cur);
    }
    return std::nullopt;
}

// The size that the TIFF's directory of frame `frame` (from 0) claims; the
// directories are walked along their chain, which must not run in a circle.
std::optional<cv::Size> Tiff(std::ifstream& file, bool little, std::size_t frame = 0) {
    const auto number = [&](const unsigned char* p, int bytes) {
        return little ? Little(p, bytes) : Big(p, bytes);
    };
    file.clear();
    // The first directory's offset sits at byte 4, after the byte-order mark and the magic number.
    file.seekg(4);
    unsigned char word[4];
    if (!file.read(reinterpret_cast<char*>(word), 4))
        return std::nullopt;
    std::uint32_t directory = number(word, 4);
    // Offsets already visited: together with the zero check, a chain that loops back ends instead
    // of running for ever.
    std::set<std::uint32_t> seen;
    unsigned char count[2];
    for (std::size_t k = 0;; ++k) {
        // Offset 0 ends the chain; a directory met twice is a loop.
        if (directory == 0 || !seen.insert(directory).second)
            return std::nullopt;
        file.seekg(std::streamoff(directory));
        if (!file.read(reinterpret_cast<char*>(count), 2))
            return std::nullopt;
        // Stops with the stream just past the wanted directory's entry count, where the entry loop
        // goes on reading.
        if (k == frame)
            break;
        // The next offset follows the entries, 12 bytes each: ten entries at offset 8 put it at 8
        // + 2 + 120 = 130.
        file.seekg(std::streamoff(directory) + 2 + 12 * std::streamoff(number(count, 2)));
        if (!file.read(reinterpret_cast<char*>(word), 4))
            return std::nullopt;
        directory = number(word, 4);
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    // At most 4096 entries are read; a width or height never found stays 0 and Checked refuses it.
    for (std::uint32_t k = 0, entries = number(count, 2); k < entries && k < 4096; ++k) {
        unsigned char entry[12];
        if (!file.read(reinterpret_cast<char*>(entry), 12))
            return std::nullopt;
        const std::uint32_t tag = number(entry, 2);
        const std::uint32_t type = number(entry + 2, 2);
        // Only types 3 and 4 are taken, read from the entry's last field as 2 and 4 bytes; any
        // other type is skipped.
        const std::uint32_t value = type == 3 ? number(entry + 8, 2) : number(entry + 8, 4);
        if (type != 3 && type != 4)
            continue;
        if (tag == 256)
            width = value;
        else if (tag == 257)
            height = value;
    }
    return Checked(width, height);
}

// Reads the first chunk, whose name starts at byte 12; 30 bytes cover the furthest field read (28
// + 2).
std::optional<cv::Size> WebP(const std::vector<unsigned char>& b) {
    if (b.size() < 30)
        return std::nullopt;
    const std::string_view chunk(reinterpret_cast<const char*>(&b[12]), 4);
    if (chunk == "VP8X")
        return Checked(std::int64_t(Little(&b[24], 3)) + 1, std::int64_t(Little(&b[27], 3)) + 1);
    if (chunk == "VP8L" && b[20] == 0x2F) {
        // After the byte checked at 20, width and height less one are packed as 14 bits each,
        // width in the low bits.
        const std::uint32_t bits = Little(&b[21], 4);
        return Checked((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8 ")
        return Checked(Little(&b[26], 2) & 0x3FFF, Little(&b[28], 2) & 0x3FFF);
    return std::nullopt;
}

// P1 to P7 headers: whitespace-separated numbers with # comments.
std::optional<cv::Size> Pnm(const std::vector<unsigned char>& b) {
    // Starts after the two-byte magic and reads width then height, skipping whitespace and comment
    // lines; the numbers must lie within the 64-byte head.
    std::size_t at = 2;
    std::array<std::int64_t, 2> numbers{};
    for (std::int64_t& number : numbers) {
        for (;;) {
            while (at < b.size() && std::isspace(b[at]))
                ++at;
            if (at < b.size() && b[at] == '#') {
                while (at < b.size() && b[at] != '\n')
                    ++at;
                continue;
            }
            break;
        }
        const char* begin = reinterpret_cast<const char*>(b.data()) + at;
        const char* end = reinterpret_cast<const char*>(b.data()) + b.size();
        // A minus sign is accepted here; the negative side is then refused by Checked.
        const auto [ptr, ec] = std::from_chars(begin, end, number);
        if (ec != std::errc() || ptr == begin)
            return std::nullopt;
        at += std::size_t(ptr - begin);
    }
    return Checked(numbers[0], numbers[1]);
}

std::optional<std::uint64_t> ParseLimit(const char* text) {
    std::uint64_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    // Accepts only a whole decimal from 1 to LargestLimit with nothing after it: "500" passes,
    // while "500px", " 5" and "0" do not.
    if (ptr == text || ec != std::errc() || ptr != end || value == 0 || value > LargestLimit)
        return std::nullopt;
    return value;
}

} // namespace

// Empty for an unreadable file or an unknown format, as well as for a header that gives no valid
// size.
std::optional<cv::Size> HeaderSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::vector<unsigned char> b = Head(file, 64);
    const auto starts = [&](std::string_view magic) {
        return b.size() >= magic.size() && std::memcmp(b.data(), magic.data(), magic.size()) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n") && b.size() >= 24)
        return Checked(Big(&b[16], 4), Big(&b[20], 4));
    if (starts("\xFF\xD8"))
        return Jpeg(file);
    if (starts("BM") && b.size() >= 26) {
        // When the 4-byte field at 14 is 12 the sides are 2-byte values; otherwise they are signed
        // 4-byte values, and a negative height is taken by its magnitude.
        if (Little(&b[14], 4) == 12)
            return Checked(Little(&b[18], 2), Little(&b[20], 2));
        const auto height = std::int32_t(Little(&b[22], 4));
        return Checked(std::int32_t(Little(&b[18], 4)),
                       height < 0 ? -std::int64_t(height) : height);
    }
    if (starts(std::string_view("II*\0", 4)))
        return Tiff(file, true);
    if (starts(std::string_view("MM\0*", 4)))
        return Tiff(file, false);
    if (starts("RIFF") && b.size() >= 16 && std::memcmp(&b[8], "WEBP", 4) == 0)
        return WebP(b);
    // Only P1 to P6 followed by whitespace are sized here.
    if (b.size() >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6' && std::isspace(b[2]))
        return Pnm(b);
    return std::nullopt;
}

// HeaderSize for TIFF alone, but for any frame; every other format gives empty.
std::optional<cv::Size> TiffFrameSize(const std::string& path, std::size_t frame) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::vector<unsigned char> b = Head(file, 4);
    if (b.size() < 4)
        return std::nullopt;
    if (std::memcmp(b.data(), "II*\0", 4) == 0)
        return Tiff(file, true, frame);
    if (std::memcmp(b.data(), "MM\0*", 4) == 0)
        return Tiff(file, false, frame);
    return std::nullopt;
}

// Unset gives the default, but a set and malformed value throws, so a mistyped limit is not
// silently replaced.
std::uint64_t MaxPixels() {
    const char* text = std::getenv(LimitSetting);
    if (!text)
        return DefaultMaxPixels;
    const std::optional<std::uint64_t> limit = ParseLimit(text);
    if (!limit)
        throw PixelLimitError(std::string(LimitSetting) + "='" + text +
                              "' is not a number of pixels from 1 to 1099511627776");
    return *limit;
}

// Never throws: a malformed setting falls back to the default.
std::uint64_t MaxPixelsOrDefault() {
    const char* text = std::getenv(LimitSetting);
    const std::optional<std::uint64_t> limit = text ? ParseLimit(text) : std::nullopt;
    return limit.value_or(DefaultMaxPixels);
}

void PrepareImageLibrary(int, char**, char** envp) {
    // Before the C library's own start-up the environment is only this
    // array: getenv and setenv do not work on it yet, and the library's start
    // will make it the environment as it stands. So the library's setting is
    // rewritten in place, with no allocation.
    constexpr std::string_view Library = "OPENCV_IO_MAX_IMAGE_PIXELS=";
    constexpr std::string_view Ours = "ZARQUENT_MAX_PIXELS=";
    char** theirs = nullptr;
    // If a name appears twice the last entry wins; a malformed limit gives the default.
    std::uint64_t limit = DefaultMaxPixels;
    for (char** entry = envp; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.substr(0, Library.size()) == Library)
            theirs = entry;
        else if (text.substr(0, Ours.size()) == Ours)
            limit = ParseLimit(*entry + Ours.size()).value_or(DefaultMaxPixels);
    }
    if (!theirs)
        return; // the library's own default holds for formats we cannot size
    // Static, so the pointer stored into envp stays valid for the whole process; the 27-character
    // name plus 13 digits of 2^40 and a terminator fit well within 64 bytes.
    static char setting[64];
    std::memcpy(setting, Library.data(), Library.size());
    // Stops one byte short of the buffer's end so the terminator always has room.
    const auto [end, ec] =
        std::to_chars(setting + Library.size(), setting + sizeof setting - 1, limit);
    *end = '\0';
    *theirs = setting;
}
