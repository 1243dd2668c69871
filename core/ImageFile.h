#pragma once

#include <string>

#include <opencv2/core/mat.hpp>

// Paths are the file system's own bytes (UTF-8 on Linux) and reach the image
// library unchanged.

// Decodes a file unchanged: its channels and depth as stored. An empty Mat
// when there is no path or the file cannot be decoded.
cv::Mat DecodeFile(const std::string& path);

// The EXIF orientation of a JPEG file, 1 to 8; 1 (as stored) when the file
// has none, another format, or a value outside that range.
int ExifOrientation(const std::string& path);

// The picture turned as EXIF orientation `orientation` says, so that it
// stands as a viewer shows it: 2 mirrored, 3 turned half round, 4 flipped, 5
// transposed, 6 turned clockwise, 7 transposed the other way, 8 turned
// anticlockwise. Any other value gives the picture as it is.
cv::Mat Upright(const cv::Mat& picture, int orientation);

// Encodes the image in the format that the path's extension names and puts it
// in place atomically: the bytes go to a new file beside the target, which is
// then renamed over it, so an existing file is either fully replaced or left
// intact. A new file gets the usual permissions (0666 less the umask), a
// replaced one keeps its own; a symbolic link stays and the file it points to
// is replaced. Throws SaveError naming the file when no encoder
// takes the extension or the write fails.
void SaveFileAtomic(const std::string& path, const cv::Mat& image);
