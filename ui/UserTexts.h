#pragma once

#include "core/FileError.h"

#include <exception>
#include <string>
#include <vector>

#include <QString>

// What the window tells the user that no command of the Corrector says.
namespace Hints {
inline constexpr const char* WindowTitle = "Zarquent图像倾斜校正";
inline constexpr const char* NoPicture = "请先载入图像";
inline constexpr const char* PickCorner = "点选第 %1 个角（共 4 个）";
inline constexpr const char* AdjustCorners = "可拖动角点调整，然后手动校正";
inline constexpr const char* Corrected = "校正完成，可保存文件";
inline constexpr const char* ViewZoom = "视图缩放 %1%";
inline constexpr const char* Loading = "正在载入…";
inline constexpr const char* Correcting = "正在校正…";
inline constexpr const char* Finding = "正在检测纸张…";
inline constexpr const char* Zooming = "正在缩放…";
inline constexpr const char* Saving = "正在保存…";
inline constexpr const char* Saved = "已保存：%1";
inline constexpr const char* Filtering = "正在增强…";
inline constexpr const char* AddingPages = "正在添加页面，检测每页的纸张…";
inline constexpr const char* PagesAdded = "已添加 %1 页";
inline constexpr const char* PagesNotAdded = "以下文件没有添加为页面：\n";
inline constexpr const char* PageWithoutSheet = "未找到纸张";
inline constexpr const char* NoPages = "还没有页面：请先用“添加页面”添加照片";
inline constexpr const char* PageNeedsCorners = "第 %1 页（%2）还没有纸张的四个角：它已显示出来，请点选它的四个角，然后再导出PDF";
inline constexpr const char* ExportingPage = "正在导出 第 %1 页，共 %2 页…";
inline constexpr const char* ExportingPageWithText = "正在导出并识别文字 第 %1 页，共 %2 页…";
inline constexpr const char* ExportCancelled = "导出已取消，没有写入文件";
inline constexpr const char* Unexported = "文档的页面还没有导出为PDF，关闭后会丢失。要怎么做？";
inline constexpr const char* Exporting = "正在导出PDF…";
inline constexpr const char* ExportingWithText = "正在导出PDF并识别文字…";
inline constexpr const char* SavingWithText = "正在识别文字并保存…";
inline constexpr const char* NoOcrModels = "没有安装文字识别的语言数据：请安装软件包 %1";
inline constexpr const char* NoOrientationModel = "没有安装判断文字方向的数据：请安装软件包 %1";
inline constexpr const char* NotLoaded = "未载入 %1，原图保持不变";
inline constexpr const char* DoubtfulSheet = "找到的轮廓不太可靠：请检查四个角，必要时拖动调整";
inline constexpr const char* TryTheSheet = "没有深色边框：照片请用“智能检测”";
inline constexpr const char* Unsaved = "校正结果还没有保存，关闭后会丢失。仍要关闭窗口吗？";
inline constexpr const char* OutOfMemory = "内存不足，操作未能完成。";
inline constexpr const char* NoBrowser = "没有找到可以打开链接的浏览器。请在浏览器中打开：\n%1";
} // namespace Hints

// The window's own words for what went wrong, in Chinese as the rest of the
// window. Paths are the file system's bytes; messages name the file by its
// name only, as the user chose it.

// Why the file cannot be loaded before anything of it is decoded, as the
// core decides it (RefuseToLoad), in the window's words. Empty when decoding
// may go ahead.
QString RefusalToLoad(const std::string& path);

// That the file was read but is no picture the program can decode.
QString NotAPictureToLoad(const std::string& path);

// A short Chinese sentence for an error number of the system (errno).
QString SystemCause(int error);

// Why a file was not loaded, in the window's words, naming the file by its
// name: RefuseToLoad's refusals and a file that is no picture.
QString ChineseLoadText(const FileError& error);

struct PageFailure;

// An error that escaped a command, in Chinese, told by its type: the zoom
// texts that are no number, zero or too large, pictures that cannot be
// decoded, failed saves with their cause (the system's in the window's
// words), a page too long for a PDF, a page of the document that cannot be
// made and OCR models that are not installed. Any other is an internal error.
QString ChineseErrorText(const std::exception& error);

// "第2页（b.jpg）：还没有纸张的四个角": the page from 1, its photo's name and
// why, the corrector's declines in its own words.
QString PageFailureText(const PageFailure& failure);

// That the OCR models named are not installed, naming their packages; the
// orientation model alone has words of its own.
QString MissingModelText(const std::vector<std::string>& missing);

// The file name, without its folder, for the hint and the messages.
QString ShortName(const std::string& path);
