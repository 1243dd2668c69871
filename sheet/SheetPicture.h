#pragma once

#include <opencv2/core/mat.hpp>

// The picture as the sheet finder sees it: any decoded picture (grey, colour,
// colour with alpha; 8 or 16 bits per channel, or floating point in 0..1)
// reduced to one 8-bit grey channel. Two coordinate spaces meet here: source
// pixels (the decoded picture) and reduced pixels (the small copy the search
// runs on), both with pixel centres at whole numbers.
class SheetPicture {
  public:
    // Makes the reduced copy, whose longer side is at most longSide pixels.
    // Throws std::invalid_argument for an empty picture or one of more than
    // four channels.
    SheetPicture(const cv::Mat& source, int longSide);

    const cv::Mat& Source() const { return m_source; }
    // The reduced grey copy, 8 bits.
    const cv::Mat& Reduced() const { return m_reduced; }
    // Source pixels per reduced pixel, 1 or more.
    double Scale() const { return m_scaleX; }
    // A reduced position in source pixels: the reduction averages whole
    // areas, so reduced pixel centres sit at the centres of their areas.
    cv::Point2d ReducedToSource(cv::Point2d reduced) const {
        return {(reduced.x + 0.5) * m_scaleX - 0.5, (reduced.y + 0.5) * m_scaleY - 0.5};
    }

    // The grey level (0..255) of the source at a source position, bilinear;
    // positions outside the source read its nearest edge pixel.
    double SourceGrey(double x, double y) const;

  private:
    cv::Mat m_source;
    cv::Mat m_reduced;
    double m_scaleX = 1;
    double m_scaleY = 1;
    // Maps a source sample to 0..255: 1 for 8 bits, 1/257 for 16, 255 for
    // floating point.
    double m_unit = 1;
    int m_colourChannels = 1;
};
