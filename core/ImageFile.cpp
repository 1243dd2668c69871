#include "core/ImageFile.h"

#include "core/Errors.h"
#include "core/PictureHeader.h"
#include "core/QuietErrors.h"
#include "core/WorkFolder.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libexif/exif-data.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

using What = FileError::What;

[[noreturn]] void Fail(What what, const std::string& path, int error = 0,
                       std::string detail = {}) {
    throw SaveError({what, path, error, std::move(detail)});
}

std::string Extension(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot);
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The picture as the format can hold it: 16 bits scaled to 8 where only 8
// fit; floating point refused where the format has none.
cv::Mat ForFormat(const std::string& path, const std::string& extension, const cv::Mat& image) {
    const std::string ext = Lower(extension);
    if (ext == ".exr")
        Fail(What::ExrDisabled, path);
    const bool eightOnly = ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".bmp" ||
                           ext == ".dib" || ext == ".webp";
    if (image.depth() == CV_16U && eightOnly) {
        cv::Mat eight;
        image.convertTo(eight, CV_8U, 1.0 / 257); // rounds to nearest
        return eight;
    }
    const bool floats =
        image.depth() == CV_32F || image.depth() == CV_64F || image.depth() == CV_16F;
    if (floats && ext != ".tif" && ext != ".tiff")
        Fail(What::FloatSamples, path, 0, extension);
    return image;
}

// Where a save to `path` lands: through any symbolic links, also one that
// points to no file yet.
std::filesystem::path Target(const std::string& path) {
    std::filesystem::path target = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, ec); ++hops) {
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

std::optional<DecodeRefusal> RefuseBeforeDecoding(const std::string& path) {
    struct stat file {};
    if (stat(path.c_str(), &file) != 0)
        return std::nullopt;
    if (!S_ISREG(file.st_mode))
        return DecodeRefusal{DecodeRefusal::Why::NotRegular, {}, 0};
    const std::uint64_t limit = MaxPixelsOrDefault();
    if (const std::optional<cv::Size> size = HeaderSize(path);
        size && std::uint64_t(size->width) * std::uint64_t(size->height) > limit)
        return DecodeRefusal{DecodeRefusal::Why::TooLarge, *size, limit};
    return std::nullopt;
}

std::string Describe(const DecodeRefusal& refusal, const std::string& path) {
    switch (refusal.why) {
    case DecodeRefusal::Why::NotRegular:
        return "'" + path + "' is not a regular file";
    case DecodeRefusal::Why::TooLarge:
        return "'" + path + "' is " + std::to_string(refusal.size.width) + " x " +
               std::to_string(refusal.size.height) + " pixels, more than the limit of " +
               std::to_string(refusal.limit) + " (ZARQUENT_MAX_PIXELS)";
    }
    return "'" + path + "' is refused";
}

std::string UnreadableMessage(const std::string& path) {
    if (const std::optional<DecodeRefusal> refusal = RefuseBeforeDecoding(path))
        return Describe(*refusal, path);
    return "cannot read the picture '" + path + "'";
}

cv::Mat DecodeFile(const std::string& path) {
    if (path.empty() || RefuseBeforeDecoding(path))
        return {};
    try {
        const QuietStandardError quiet;
        return cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        // A decoder that gives up with an error is a file that cannot be
        // decoded, like any other.
        return {};
    }
}

namespace {

// Whether the file starts as a TIFF does, little- or big-endian.
bool LooksLikeTiff(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char start[4] = {};
    const bool read4 = read(fd, start, sizeof start) == ssize_t(sizeof start);
    close(fd);
    return read4 && ((start[0] == 'I' && start[1] == 'I' && start[2] == 42 && start[3] == 0) ||
                     (start[0] == 'M' && start[1] == 'M' && start[2] == 0 && start[3] == 42));
}

} // namespace

std::size_t FrameCount(const std::string& path) {
    if (path.empty() || RefuseBeforeDecoding(path) || !LooksLikeTiff(path))
        return 1;
    try {
        const QuietStandardError quiet;
        return std::max<std::size_t>(1, cv::imcount(path, cv::IMREAD_UNCHANGED));
    } catch (const cv::Exception&) {
        return 1;
    }
}

std::optional<DecodeRefusal> RefuseFrameBeforeDecoding(const std::string& path, std::size_t frame) {
    std::optional<DecodeRefusal> refusal = RefuseBeforeDecoding(path);
    if (refusal || frame == 0)
        return refusal;
    const std::uint64_t limit = MaxPixelsOrDefault();
    if (const std::optional<cv::Size> size = TiffFrameSize(path, frame);
        size && std::uint64_t(size->width) * std::uint64_t(size->height) > limit)
        return DecodeRefusal{DecodeRefusal::Why::TooLarge, *size, limit};
    return std::nullopt;
}

std::string UnreadableMessage(const std::string& path, std::size_t frame) {
    if (frame == 0)
        return UnreadableMessage(path);
    const std::string which = "frame " + std::to_string(frame + 1) + " of '" + path + "'";
    if (const std::optional<DecodeRefusal> refusal = RefuseBeforeDecoding(path))
        return Describe(*refusal, path);
    if (const std::optional<DecodeRefusal> refusal = RefuseFrameBeforeDecoding(path, frame))
        return which + " is " + std::to_string(refusal->size.width) + " x " +
               std::to_string(refusal->size.height) + " pixels, more than the limit of " +
               std::to_string(refusal->limit) + " (ZARQUENT_MAX_PIXELS)";
    return "cannot read " + which + " as a picture";
}

cv::Mat DecodeFrame(const std::string& path, std::size_t frame) {
    if (frame == 0)
        return DecodeFile(path);
    // Only a frame whose directory tells its size is decoded, so that none
    // slips past the pixel limit.
    if (path.empty() || frame > std::size_t(INT_MAX) || RefuseFrameBeforeDecoding(path, frame) ||
        !TiffFrameSize(path, frame))
        return {};
    try {
        const QuietStandardError quiet;
        std::vector<cv::Mat> frames;
        if (!cv::imreadmulti(path, frames, int(frame), 1, cv::IMREAD_UNCHANGED) ||
            frames.size() != 1)
            return {};
        return frames.front();
    } catch (const cv::Exception&) {
        return {};
    }
}

int ExifOrientation(const std::string& path) {
    // Opening a FIFO would wait for a writer; a device or a folder holds no
    // photo.
    struct stat file {};
    if (stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return 1;
    ExifData* data = exif_data_new_from_file(path.c_str());
    if (!data)
        return 1;
    int orientation = 1;
    if (ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->components == 1) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(data));
        if (value >= 1 && value <= 8)
            orientation = value;
    }
    exif_data_unref(data);
    return orientation;
}

cv::Mat Upright(const cv::Mat& picture, int orientation) {
    cv::Mat turned;
    switch (orientation) {
    case 2:
        cv::flip(picture, turned, 1);
        break;
    case 3:
        cv::rotate(picture, turned, cv::ROTATE_180);
        break;
    case 4:
        cv::flip(picture, turned, 0);
        break;
    case 5:
        cv::transpose(picture, turned);
        break;
    case 6:
        cv::rotate(picture, turned, cv::ROTATE_90_CLOCKWISE);
        break;
    case 7:
        cv::rotate(picture, turned, cv::ROTATE_180);
        cv::transpose(turned, turned);
        break;
    case 8:
        cv::rotate(picture, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    default:
        return picture;
    }
    return turned;
}

std::string LowerCaseExtension(const std::string& path) {
    return Lower(Extension(path));
}

std::vector<unsigned char> EncodePicture(const std::string& path, const cv::Mat& image) {
    const std::string extension = Extension(path);
    if (extension.empty())
        Fail(What::NoExtension, path);

    // Room for the raw pixels and a header up front: growing the buffer as
    // the encoder writes costs a third of the encoding time on large pictures.
    const cv::Mat encoded = ForFormat(path, extension, image);
    std::vector<uchar> bytes;
    bytes.reserve(encoded.total() * encoded.elemSize() + 65536);
    try {
        if (!cv::imencode(extension, encoded, bytes))
            Fail(What::NotEncoded, path);
    } catch (const cv::Exception&) {
        Fail(What::UnknownFormat, path, 0, extension);
    }
    return bytes;
}

void WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

namespace {

constexpr std::string_view TemporaryPrefix = ".zarquent-";

// This machine's name as it goes into a file name: the characters of a host
// name, at most 64.
const std::string& HostName() {
    static const std::string name = [] {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0)
            return std::string("localhost");
        std::string kept;
        for (const char* c = host; *c && kept.size() < 64; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-')
                kept += *c;
        }
        return kept.empty() ? std::string("localhost") : kept;
    }();
    return name;
}

// Whether `name` is a temporary file ".zarquent-PID-HOST-XXXXXX" that a
// process of this machine made and that is gone.
bool LeftByDeadProcess(const std::string& name) {
    if (name.rfind(TemporaryPrefix, 0) != 0 || name.size() < TemporaryPrefix.size() + 10)
        return false;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + TemporaryPrefix.size(), &end, 10);
    const std::size_t hostStart = std::size_t(end - name.c_str()) + 1;
    const std::size_t hostEnd = name.size() - 7; // before "-XXXXXX"
    if (pid <= 0 || *end != '-' || hostStart >= hostEnd || name[hostEnd] != '-' ||
        name.compare(hostStart, hostEnd - hostStart, HostName()) != 0 || pid_t(pid) == getpid())
        return false;
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes, once a run for each folder, the temporary files that runs on this
// machine left there when they were killed outright (or lost power). A file
// whose maker is gone by its process id, that is ours and that no process
// holds locked is taken for such.
void SweepTemporaries(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard lock(mutex);
        if (!swept.insert(std::filesystem::absolute(folder).lexically_normal().string()).second)
            return;
    }
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (!LeftByDeadProcess(it->path().filename().string()))
            continue;
        const int fd = open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat file {};
        if (fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(it->path().c_str());
        close(fd);
    }
}

} // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& folder) {
    SweepTemporaries(folder);
    // A name of its own, short enough that the target's may be as long as
    // the file system allows, that says which process on which machine made
    // it.
    std::string name = (folder / (std::string(TemporaryPrefix) + std::to_string(getpid()) + "-" +
                                  HostName() + "-XXXXXX"))
                           .string();
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category());
    m_path = std::move(name);
    m_onSignal = std::make_unique<PendingRemoval>(m_path);
    // Held while the file lives, so that no sweep takes it for a dead
    // run's, also from another process namespace or over NFS.
    [[maybe_unused]] const int locked = flock(m_fd, LOCK_SH | LOCK_NB);
}

TemporaryFile::~TemporaryFile() {
    if (m_fd >= 0)
        close(m_fd);
    if (!m_path.empty())
        unlink(m_path.c_str());
}

bool TemporaryFile::Close() {
    const int fd = m_fd;
    m_fd = -1;
    return close(fd) == 0;
}

void WriteFileAtomic(const std::string& path, const std::function<void(int fd)>& write) {
    // Saving over a link replaces the file it points to and keeps the link.
    const std::filesystem::path target = Target(path);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");

    struct stat existing {};
    const bool replacing = stat(target.c_str(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        Fail(What::NotRegular, path);
    // Like other tools, a save does not replace a file marked read-only.
    if (replacing && ((existing.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0))
        Fail(What::ReadOnly, path);
    const mode_t mode = replacing ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());

    std::optional<TemporaryFile> pending;
    try {
        pending.emplace(folder);
        write(pending->Fd());
    } catch (const std::system_error& e) {
        Fail(What::System, path, e.code().value());
    }
    if (replacing) {
        // Only a privileged process may give a file away; for others the
        // owner stays theirs, which is what they can have.
        [[maybe_unused]] const int kept = fchown(pending->Fd(), existing.st_uid, existing.st_gid);
    }
    if (fchmod(pending->Fd(), mode) != 0 || fsync(pending->Fd()) != 0) {
        Fail(What::System, path, errno);
    }
    if (!pending->Close())
        Fail(What::System, path, errno);
    if (rename(pending->Path().c_str(), target.c_str()) != 0)
        Fail(What::System, path, errno);
    pending->Release();
    if (const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY); directory >= 0) {
        fsync(directory);
        close(directory);
    }
}

void SaveFileAtomic(const std::string& path, const cv::Mat& image) {
    const std::vector<uchar> bytes = EncodePicture(path, image);
    WriteFileAtomic(path, [&](int fd) { WriteAll(fd, bytes.data(), bytes.size()); });
}
