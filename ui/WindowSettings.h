#pragma once

// The keys of the window's settings (QSettings), under the organisation and
// program names.
namespace WindowSettings {
inline constexpr const char* Loupe = "window/loupe";
inline constexpr const char* TrueProportions = "window/trueProportions";
inline constexpr const char* Geometry = "window/geometry";
inline constexpr const char* PageFilter = "window/pageFilter";
inline constexpr const char* PaperSize = "window/paperSize";
inline constexpr const char* ReadText = "window/readText";
inline constexpr const char* Upright = "window/upright";
// "展平" for the single picture; the pages hold their own.
inline constexpr const char* Flatten = "window/flatten";
inline constexpr const char* LastFolder = "window/lastFolder";
} // namespace WindowSettings
