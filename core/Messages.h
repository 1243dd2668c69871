#pragma once

// What the commands tell the user through ImageView::ShowInfo when they
// decline to work. The window speaks Chinese, so these do too.
namespace Messages {
inline constexpr const char* NothingToCorrect = "没有可校正的图像，请先载入图像。";
inline constexpr const char* NothingToSave = "没有可保存的图像，请先载入图像。";
inline constexpr const char* SourceUnreadable = "无法读取源图像，未进行校正。";
inline constexpr const char* CornerInvalid = "右下角的坐标必须大于 0，未进行校正。";
inline constexpr const char* WorkFileFailed = "无法写入或读回工作文件，图像未改变。";
} // namespace Messages
