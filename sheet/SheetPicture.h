#pragma once

#include <array>
#include <vector>

#include <opencv2/core/mat.hpp>

// The picture as the sheet finder sees it: any decoded picture (grey, colour,
// colour with alpha; 8 or 16 bits per channel, or floating point in 0..1)
// reduced to one 8-bit grey channel, and for colour pictures to planes of
// colour as well: paper differs from a desk in brightness, or only in hue or
// saturation (grey paper on a pink board, white paper on tan wood). Two coordinate spaces meet
// here: source pixels (the decoded picture) and reduced pixels (the small copy the search runs on),
// both with pixel centres at whole numbers.
class SheetPicture {
  public:
    // Makes the reduced copy, whose longer side is at most longSide pixels.
    // Throws std::invalid_argument for an empty picture or one of more than
    // four channels.
    SheetPicture(const cv::Mat& source, int longSide);

    const cv::Mat& Source() const { return m_source; }
    // The longest side it was asked to reduce to.
    int LongSide() const { return m_longSide; }
    // The reduced grey copy, 8 bits.
    const cv::Mat& Reduced() const { return m_reduced; }
    // The planes beside grey that an edge may show in, for colour pictures:
    // red against green and yellow against blue (planes 1 and 2 of Planes),
    // as 32-bit floating point in grey levels, at half the reduced size
    // (rounded up). Empty for grey pictures.
    const std::vector<cv::Mat>& ColourPlanes() const { return m_colourPlanes; }
    // Source pixels per reduced pixel, 1 or more.
    double Scale() const { return m_scaleX; }
    // A reduced position in source pixels: the reduction averages whole
    // areas, so reduced pixel centres sit at the centres of their areas.
    cv::Point2d ReducedToSource(cv::Point2d reduced) const {
        return {(reduced.x + 0.5) * m_scaleX - 0.5, (reduced.y + 0.5) * m_scaleY - 0.5};
    }

    // Plane `plane` of Planes (0 grey, 1 and 2 colour), in grey levels, of
    // the source at a source position, bilinear; positions outside the source
    // read its nearest edge pixel.
    double SourcePlane(std::size_t plane, double x, double y) const;

    // The value of each plane for a pixel of blue, green and red (grey levels
    // 0..255): grey, then two opponent colours.
    static std::array<double, 3> Planes(double blue, double green, double red) {
        return {(blue + green + red) / 3, red - green, 0.5 * (red + green) - blue};
    }

  private:
    cv::Mat m_source;
    cv::Mat m_reduced;
    std::vector<cv::Mat> m_colourPlanes;
    double m_scaleX = 1;
    double m_scaleY = 1;
    // Maps a source sample to 0..255: 1 for 8 bits, 1/257 for 16, 255 for
    // floating point.
    double m_unit = 1;
    int m_colourChannels = 1;
    int m_longSide = 0;
};
