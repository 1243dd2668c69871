/*
 * Turns the program's failures into Chinese sentences for the window, keeping no state of its own.
 * KnownCause maps a system error number to words. SystemCause and the save branch of
 * ChineseErrorText fall back from KnownCause when it has none. ChineseLoadText words a FileError
 * and is reused by RefusalToLoad, NotAPictureToLoad and PageFailureText. ChineseErrorText tells an
 * escaped exception apart by its dynamic type and hands page failures and missing OCR models to
 * their own builders.
 */
#include "ui/UserTexts.h"

#include "core/Errors.h"
#include "core/FileError.h"
#include "core/Messages.h"
#include "core/Outcome.h"
#include "document/PageFailure.h"
#include "ocr/OcrLanguages.h"
#include "ocr/OrientationFinder.h"
#include "pdf/PdfDocument.h"

#include <cerrno>
#include <optional>

#include <QFile>
#include <QFileInfo>
#include <QLocale>


// The path is turned from the file system's bytes with QFile::decodeName, then stripped of its
// folder: "/scans/b.jpg" gives "b.jpg".
QString ShortName(const std::string& path) {
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
}

namespace {

// The Chinese words for the system's causes that the window knows; empty for
// the others.
std::optional<QString> KnownCause(int error) {
    // EACCES and EPERM share one sentence; any number not listed gives nullopt, so each caller
    // chooses its own fallback.
    switch (error) {
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case EROFS:
        return QStringLiteral("文件系统是只读的");
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case ENOTDIR:
        return QStringLiteral("路径中有一部分不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EIO:
        return QStringLiteral("读写设备时出错");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EEXIST:
        return QStringLiteral("文件已经存在");
    case EBUSY:
        return QStringLiteral("文件正被占用");
    case EXDEV:
        return QStringLiteral("不能跨文件系统移动文件");
    case ELOOP:
        return QStringLiteral("符号链接太多层");
    default:
        return std::nullopt;
    }
}

// A page too long for PDF readers, with what the window lets the user do:
// A4 and Letter fit any picture.
QString TooLongText(cv::Size pixels, double dpi) {
    // Filled in order with the page's width and height in pixels, the dpi used, and
    // LargestPageInches.
    return QStringLiteral("页面太长：%1 × %2 像素按 %3 dpi 超过 PDF 阅读器能接受的 %4 英寸；"
                          "请把“纸张”选为 A4 或 Letter")
        .arg(pixels.width)
        .arg(pixels.height)
        .arg(dpi)
        .arg(LargestPageInches);
}

QString FromBytes(const std::string& text) {
    // The length is passed explicitly, so the whole byte string is converted, not just the part
    // before a first zero byte.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QString SystemCause(int error) {
    // ENOENT gives its known sentence; a number with no case, such as 9999, gives the generic text
    // carrying "9999".
    return KnownCause(error).value_or(QStringLiteral("系统错误（错误号 %1）").arg(error));
}

QString ChineseLoadText(const FileError& error) {
    using What = FileError::What;
    const QString name = ShortName(error.path);
    // Any What without a case of its own falls through to the plain "cannot open" sentence.
    switch (error.what) {
    case What::System:
        return QStringLiteral("无法打开文件“%1”：%2。").arg(name, SystemCause(error.error));
    case What::NotRegular:
        return QStringLiteral("“%1”不是普通文件（例如设备或管道），未读取。").arg(name);
    case What::NoSuchFile:
        return QStringLiteral("找不到文件“%1”。").arg(name);
    case What::Folder:
        return QStringLiteral("“%1”是一个文件夹，不是图像文件。").arg(name);
    case What::NoPermission:
        return QStringLiteral("没有读取文件“%1”的权限。").arg(name);
    // The limit is written with the system locale, so it may carry that locale's digit grouping.
    case What::TooLarge:
        return QStringLiteral("图像“%1”太大：%2 × %3 像素，超过上限 %4 像素。")
            .arg(name)
            .arg(error.size.width)
            .arg(error.size.height)
            .arg(QLocale::system().toString(static_cast<qulonglong>(error.limit)));
    case What::NotAPicture:
        return QStringLiteral("文件“%1”不是可以读取的图像（或已损坏）。").arg(name);
    default:
        return QStringLiteral("无法打开文件“%1”。").arg(name);
    }
}

QString RefusalToLoad(const std::string& path) {
    // An empty QString means RefuseToLoad found no reason to refuse.
    const std::optional<FileError> refusal = RefuseToLoad(path);
    return refusal ? ChineseLoadText(*refusal) : QString();
}

QString NotAPictureToLoad(const std::string& path) {
    return ChineseLoadText(FileError{FileError::What::NotAPicture, path});
}

QString ChineseErrorText(const std::exception& error) {
    // The checks run in order and the first matching type wins; a ConvertError whose text is blank
    // after trimming asks for a number instead of quoting it.
    if (const auto* e = dynamic_cast<const ConvertError*>(&error)) {
        const QString text = FromBytes(e->Text());
        if (text.trimmed().isEmpty())
            return QStringLiteral("请输入缩放百分比（一个数字）。");
        return QStringLiteral("“%1”不是有效的数字，请输入缩放百分比。").arg(text);
    }
    if (dynamic_cast<const ZeroDivideError*>(&error))
        return QStringLiteral("缩放百分比不能为 0。");
    if (dynamic_cast<const InvalidOpError*>(&error))
        return QStringLiteral("数值太大或无效，无法换算为像素坐标。");
    if (const auto* e = dynamic_cast<const UndecodableSourceError*>(&error))
        return QStringLiteral("无法解码图像“%1”。").arg(FromBytes(e->Path()));
    // Only a System error can use KnownCause; an unknown number, or any other kind of FileError,
    // takes SaveCause's text as it is.
    if (const auto* e = dynamic_cast<const SaveError*>(&error)) {
        const FileError& failed = e->Error();
        // The system's causes in the window's words where it has them; the
        // core's own causes are Chinese already.
        const std::optional<QString> known =
            failed.what == FileError::What::System ? KnownCause(failed.error) : std::nullopt;
        return QStringLiteral("无法保存文件“%1”：%2")
            .arg(FromBytes(failed.path), known.value_or(FromBytes(SaveCause(failed))));
    }
    if (const auto* e = dynamic_cast<const PageTooLongError*>(&error))
        return TooLongText(e->Pixels(), e->Dpi());
    if (const auto* e = dynamic_cast<const PageFailedError*>(&error))
        return PageFailureText(e->Failure());
    if (const auto* e = dynamic_cast<const MissingOcrLanguageError*>(&error))
        return MissingModelText(e->Missing());
    // Any other error is a library's, in its own words: not the user's.
    return QStringLiteral("操作未能完成：程序内部出错。");
}

QString PageFailureText(const PageFailure& failure) {
    using What = PageFailure::What;
    QString why;
    switch (failure.what) {
    case What::NoCorners:
        why = QStringLiteral("还没有纸张的四个角");
        break;
    case What::Unreadable:
        // A file that is no picture gets the shared message alone, since the page sentence already
        // names the photo; other file errors get the full load sentence.
        why = failure.file.what == FileError::What::NotAPicture
                  ? QString::fromUtf8(Messages::NotAPicture)
                  : ChineseLoadText(failure.file);
        break;
    case What::Declined:
        why = FromBytes(MessageOf(failure.outcome));
        break;
    case What::Reading:
        why = QStringLiteral("文字识别失败");
        break;
    case What::TooLong:
        why = TooLongText(failure.pixels, failure.dpi);
        break;
    }
    // Pages count from 0 in the failure and from 1 here: a page of 1 is shown as 第2页.
    return QStringLiteral("第%1页（%2）：%3")
        .arg(failure.page + 1)
        .arg(ShortName(failure.source), why);
}

QString MissingModelText(const std::vector<std::string>& missing) {
    QStringList packages;
    for (const std::string& language : missing)
        packages << QString::fromStdString(OcrLanguagePackage(language));
    // The orientation wording is used only when OrientationModel is the sole entry; if it is
    // missing along with another model, the general wording lists both packages, joined by 、.
    const bool orientation = missing.size() == 1 && missing.front() == OrientationModel;
    return QString::fromUtf8(orientation ? Hints::NoOrientationModel : Hints::NoOcrModels)
        .arg(packages.join(QStringLiteral("、")));
}
