#include "core/ImageFile.h"

#include "core/Errors.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libexif/exif-data.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw SaveError("无法保存文件“" + path + "”：" + why);
}

std::string Extension(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot);
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Closes the descriptor and removes the half-written file unless released.
class PendingFile {
  public:
    PendingFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~PendingFile() {
        if (m_fd >= 0)
            close(m_fd);
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }
    void Release() { m_path.clear(); }

  private:
    int m_fd;
    std::string m_path;
};

} // namespace

cv::Mat DecodeFile(const std::string& path) {
    if (path.empty())
        return {};
    try {
        return cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        // A decoder that gives up with an error is a file that cannot be
        // decoded, like any other.
        return {};
    }
}

int ExifOrientation(const std::string& path) {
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

void SaveFileAtomic(const std::string& path, const cv::Mat& image) {
    const std::string extension = Extension(path);
    if (extension.empty())
        Fail(path, "文件名没有扩展名，无法确定图像格式");

    // Room for the raw pixels and a header up front: growing the buffer as
    // the encoder writes costs a third of the encoding time on large pictures.
    std::vector<uchar> bytes;
    bytes.reserve(image.total() * image.elemSize() + 65536);
    try {
        if (!cv::imencode(extension, image, bytes))
            Fail(path, "无法编码图像");
    } catch (const cv::Exception&) {
        Fail(path, "不支持扩展名“" + extension + "”的图像格式");
    }

    // Saving over a link replaces the file it points to and keeps the link.
    std::string target = path;
    std::error_code ignored;
    if (std::filesystem::is_symlink(path, ignored)) {
        const std::filesystem::path resolved = std::filesystem::canonical(path, ignored);
        if (!resolved.empty())
            target = resolved.string();
    }

    struct stat existing {};
    const bool replacing = stat(target.c_str(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        Fail(path, "该路径不是普通文件");
    const mode_t mode = replacing ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());

    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        Fail(path, std::strerror(errno));
    PendingFile pending(fd, temporary);

    const uchar* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(pending.Fd(), data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(path, std::strerror(errno));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (fchmod(pending.Fd(), mode) != 0 || fsync(pending.Fd()) != 0) {
        Fail(path, std::strerror(errno));
    }
    if (!pending.Close())
        Fail(path, std::strerror(errno));
    if (rename(pending.Path().c_str(), target.c_str()) != 0)
        Fail(path, std::strerror(errno));
    pending.Release();
}
