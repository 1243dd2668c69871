#pragma once

// What the commands tell the user through ImageView::ShowInfo when they
// decline to work. The window speaks Chinese, so these do too.
namespace Messages {
inline constexpr const char* NothingToCorrect = "没有可校正的图像，请先载入图像。";
inline constexpr const char* NothingToSave = "没有可保存的图像，请先载入图像。";
inline constexpr const char* NotAPicture = "无法将该文件读取为图像。";
inline constexpr const char* SourceUnreadable = "无法读取源图像，未进行校正。";
inline constexpr const char* CornerInvalid = "右下角的坐标必须大于 0，未进行校正。";
inline constexpr const char* WorkFileFailed = "无法写入或读回工作文件，图像未改变。";
inline constexpr const char* QuadInvalid =
    "四个角围不成凸四边形（边相交、有凹角、面积几乎为零或坐标无效），未进行校正。";
inline constexpr const char* CornersDegenerate = "有两个角重合或三个角在一条直线上，无法校正。";
inline constexpr const char* TooWide = "图像或校正结果的边长超过 32766 像素，无法校正。";
inline constexpr const char* SizeTooLarge =
    "校正结果过大（每边最多 65535 像素，总共最多 2.5 亿像素），未进行校正。";
inline constexpr const char* NoBorder = "没有找到边框";
inline constexpr const char* NoSheet = "没有找到纸张的轮廓";
} // namespace Messages
