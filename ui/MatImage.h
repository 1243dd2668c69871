#pragma once

#include <QImage>

#include <opencv2/core/mat.hpp>

// The one bridge from an OpenCV picture to Qt. 8-bit pictures are wrapped
// without copying: grey as Grayscale8 (byte i shows as the grey (i, i, i)),
// blue-green-red as BGR888, and blue-green-red plus a fourth byte as RGB32,
// which ignores that byte. Pictures of 16 bits per channel are first scaled
// to 8 bits into a copy held by this object.
//
// Lifetime: Image() borrows the pixels of the Mat given to the constructor.
// It is valid only while that Mat lives and its pixels stay where they are,
// and while this object lives; copy it with QImage::copy() to keep it longer.
// The wrap is read-only: Qt copies before it would ever write to it.
class MatImage {
  public:
    // Accepts 1, 3 or 4 channels of 8 or 16 bits; anything else gives a null
    // Image().
    explicit MatImage(const cv::Mat& picture);
    MatImage(const MatImage&) = delete;
    MatImage& operator=(const MatImage&) = delete;

    const QImage& Image() const { return m_image; }

    // True for the channel counts and depths that the constructor accepts.
    static bool Supports(const cv::Mat& picture);

  private:
    cv::Mat m_eightBit; // the scaled copy of a 16-bit picture, else empty
    QImage m_image;
};
