#include "ui/FileTypes.h"

#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

struct PictureFormat {
    const char* description;
    const char* extension;
};

// The classic picture dialog's formats, in its order.
constexpr std::array ClassicFormats{
    PictureFormat{"Portable Network Graphics", "png"},
    PictureFormat{"JPEG Image File", "jpg"},
    PictureFormat{"JPEG Image File", "jpeg"},
    PictureFormat{"Bitmaps", "bmp"},
    PictureFormat{"Icons", "ico"},
    PictureFormat{"Enhanced Metafiles", "emf"},
    PictureFormat{"Metafiles", "wmf"},
    PictureFormat{"TIFF Images", "tif"},
    PictureFormat{"TIFF Images", "tiff"},
};

// Formats that OpenCV builds may have beyond those.
constexpr std::array LibraryFormats{
    PictureFormat{"JPEG Image File", "jpe"},     PictureFormat{"Bitmaps", "dib"},
    PictureFormat{"WebP Images", "webp"},        PictureFormat{"JPEG 2000 Images", "jp2"},
    PictureFormat{"Portable Bitmaps", "pbm"},    PictureFormat{"Portable Graymaps", "pgm"},
    PictureFormat{"Portable Pixmaps", "ppm"},    PictureFormat{"Portable Anymaps", "pnm"},
    PictureFormat{"Portable Float Maps", "pfm"}, PictureFormat{"Sun Rasters", "sr"},
    PictureFormat{"Sun Rasters", "ras"},         PictureFormat{"OpenEXR Images", "exr"},
    PictureFormat{"Radiance HDR Images", "hdr"}, PictureFormat{"Radiance HDR Images", "pic"},
    PictureFormat{"AVIF Images", "avif"},        PictureFormat{"GIF Images", "gif"},
};

bool CanEncode(const char* extension) {
    return cv::haveImageWriter(std::string("x.") + extension);
}

// OpenCV picks a decoder by a file's first bytes, not by its name, so a name
// alone cannot tell whether a format decodes. A sample that the format's own
// encoder writes can: a format decodes when one of a few small samples comes
// back from its bytes.
bool CanDecode(const char* extension) {
    if (!CanEncode(extension))
        return false;
    const std::array samples{cv::Mat(64, 64, CV_8UC3, cv::Scalar(40, 80, 120)),
                             cv::Mat(64, 64, CV_8UC1, cv::Scalar(90)),
                             cv::Mat(64, 64, CV_32FC3, cv::Scalar(0.25, 0.5, 0.75))};
    for (const cv::Mat& sample : samples) {
        try {
            std::vector<uchar> bytes;
            if (!cv::imencode(std::string(".") + extension, sample, bytes))
                continue;
            if (!cv::imdecode(bytes, cv::IMREAD_UNCHANGED).empty())
                return true;
        } catch (const cv::Exception&) {
            // This sample does not suit the format; the next may.
        }
    }
    return false;
}

// Silences the image library's log while probing: refused samples are the
// expected outcome there, not something to tell the user about.
class QuietLog {
  public:
    QuietLog() : m_level(cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT)) {}
    ~QuietLog() { cv::utils::logging::setLogLevel(m_level); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

  private:
    cv::utils::logging::LogLevel m_level;
};

struct FilterList {
    QStringList entries;  // the dialog's entries, "All (...)" first
    QStringList patterns; // "*.ext" for every format listed
};

FilterList BuildFilters(FileAccess access) {
    const QuietLog quiet;
    FilterList list;
    auto addAvailable = [&](const auto& formats) {
        for (const PictureFormat& format : formats) {
            const bool available = access == FileAccess::Open ? CanDecode(format.extension)
                                                              : CanEncode(format.extension);
            if (!available)
                continue;
            const QString pattern = QStringLiteral("*.") + QString::fromLatin1(format.extension);
            list.entries << QString::fromLatin1(format.description) + " (" + pattern + ")";
            list.patterns << pattern;
        }
    };
    addAvailable(ClassicFormats);
    addAvailable(LibraryFormats);
    list.entries.prepend("All (" + list.patterns.join(' ') + ")");
    return list;
}

const FilterList& Filters(FileAccess access) {
    // Probing the codecs takes a moment; the answer cannot change while the
    // program runs.
    static const FilterList open = BuildFilters(FileAccess::Open);
    static const FilterList save = BuildFilters(FileAccess::Save);
    return access == FileAccess::Open ? open : save;
}

} // namespace

QStringList PictureFilters(FileAccess access) {
    return Filters(access).entries;
}

QStringList PicturePatterns(FileAccess access) {
    return Filters(access).patterns;
}

bool IsPictureName(const QString& fileName) {
    for (const QString& pattern : PicturePatterns(FileAccess::Open)) {
        // The pattern is "*.ext": the name must end in ".ext" after something.
        const QStringView extension = QStringView(pattern).mid(1);
        if (fileName.size() > extension.size() && fileName.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
