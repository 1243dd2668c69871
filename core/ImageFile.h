#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

class PendingRemoval;

// Paths are the file system's own bytes (UTF-8 on Linux) and reach the image
// library unchanged.

// Why a file is not decoded at all.
struct DecodeRefusal {
    enum class Why {
        NotRegular, // a FIFO, a device or a folder: reading it could block for ever
        TooLarge,   // its header claims more pixels than the limit (MaxPixels)
    };
    Why why;
    cv::Size size;           // TooLarge: what the header claims
    std::uint64_t limit = 0; // TooLarge: the limit
};

// Looks at the file without reading any picture data: refuses what is no
// regular file and what claims more pixels than the limit. Empty when the
// file may be decoded (or is missing: the decoder then fails).
std::optional<DecodeRefusal> RefuseBeforeDecoding(const std::string& path);

// The refusal in words, naming the file, for messages.
std::string Describe(const DecodeRefusal& refusal, const std::string& path);

// What to tell the user about a file that did not decode: the refusal, or
// that it cannot be read as a picture.
std::string UnreadableMessage(const std::string& path);

// Decodes a file unchanged: its channels and depth as stored. An empty Mat
// when there is no path, the file cannot be decoded, or it is refused before
// decoding.
cv::Mat DecodeFile(const std::string& path);

// The number of frames of a picture file: the pages of a multi-page TIFF (a
// scanner's or a fax's), 1 for any other picture, and for what cannot be
// read or is refused before decoding. Reads the TIFF's directories, no
// pixels.
std::size_t FrameCount(const std::string& path);

// RefuseBeforeDecoding for frame `frame` (from 0) of a multi-page TIFF: also
// a frame whose own directory claims more pixels than the limit.
std::optional<DecodeRefusal> RefuseFrameBeforeDecoding(const std::string& path, std::size_t frame);

// Frame `frame` (from 0) of a picture file, decoded unchanged as DecodeFile
// decodes the first: empty when there is no such frame, its directory cannot
// be read, it cannot be decoded, or it is refused before decoding.
cv::Mat DecodeFrame(const std::string& path, std::size_t frame);

// UnreadableMessage for a frame of a multi-page file: its refusal, or that
// the frame cannot be read.
std::string UnreadableMessage(const std::string& path, std::size_t frame);

// The EXIF orientation of a JPEG file, 1 to 8; 1 (as stored) when the file
// has none, another format, or a value outside that range, and for what is no
// regular file (which is not opened).
int ExifOrientation(const std::string& path);

// The picture turned as EXIF orientation `orientation` says, so that it
// stands as a viewer shows it: 2 mirrored, 3 turned half round, 4 flipped, 5
// transposed, 6 turned clockwise, 7 transposed the other way, 8 turned
// anticlockwise. Any other value gives the picture as it is.
cv::Mat Upright(const cv::Mat& picture, int orientation);

// The extension of the file's name, with its dot, in lower case (".jpg"); empty
// when the name has none (a name that only starts with a dot has none).
std::string LowerCaseExtension(const std::string& path);

// Encodes the image in the format that the path's extension names: the bytes
// that SaveFileAtomic writes. Formats that hold only 8 bits (JPEG, BMP, WebP)
// get 16-bit pictures scaled, round(v / 257); floating-point pictures are
// encoded only where the format holds them (TIFF) and refused elsewhere.
// Throws SaveError naming the file when no encoder takes the extension.
std::vector<unsigned char> EncodePicture(const std::string& path, const cv::Mat& image);

// Puts a file in place atomically: `write` writes its bytes to the descriptor
// of a new file beside the target (throwing std::system_error when it
// cannot), which is then renamed over it, so an existing file is either fully
// replaced or left intact. A new file gets the usual permissions (0666 less
// the umask), a replaced one keeps its own; a symbolic link stays and the
// file it points to is replaced, also when it points to no file yet. An
// existing file that is read-only is refused; a replaced one keeps its owner
// and group where the process may set them. The folder is synced after the
// rename, so the new name survives a power cut. Throws SaveError naming the
// file when the write fails; any other exception of `write` passes through,
// and the new file is removed then too.
void WriteFileAtomic(const std::string& path, const std::function<void(int fd)>& write);

// Writes all of the bytes to the descriptor, going on after interruptions.
// Throws std::system_error when the write fails.
void WriteAll(int fd, const void* data, std::size_t size);

// EncodePicture, then WriteFileAtomic.
void SaveFileAtomic(const std::string& path, const cv::Mat& image);

// A new file "folder/.zarquent-PID-HOST-XXXXXX" (as mkstemp makes it, with
// this process's id and this machine's name), open for reading and writing,
// removed when the object goes unless released, and by the stopping signals
// while it lives. The first one made in a folder removes such files there
// that earlier runs on this machine left behind (killed outright): those
// whose process is gone. Throws std::system_error when it cannot be made.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& folder);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // Closes the descriptor; false when closing reports an error.
    bool Close();
    // Keeps the file (after it has been renamed into place).
    void Release() { m_path.clear(); }

  private:
    int m_fd = -1;
    std::string m_path;
    std::unique_ptr<PendingRemoval> m_onSignal;
};
