#include "ui/UserTexts.h"

#include "core/ImageFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

QString ShortName(const std::string& path) {
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
}

QString SystemCause(int error) {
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
        return QStringLiteral("系统错误（错误号 %1）").arg(error);
    }
}

QString RefusalToLoad(const std::string& path) {
    const QString name = ShortName(path);
    struct stat file {};
    if (path.empty() || stat(path.c_str(), &file) != 0) {
        const int error = path.empty() ? ENOENT : errno;
        if (error == ENOENT)
            return QStringLiteral("找不到文件“%1”。").arg(name);
        return QStringLiteral("无法打开文件“%1”：%2。").arg(name, SystemCause(error));
    }
    if (S_ISDIR(file.st_mode))
        return QStringLiteral("“%1”是一个文件夹，不是图像文件。").arg(name);
    if (!S_ISREG(file.st_mode))
        return QStringLiteral("“%1”不是普通文件（例如设备或管道），未读取。").arg(name);
    if (access(path.c_str(), R_OK) != 0)
        return QStringLiteral("没有读取文件“%1”的权限。").arg(name);
    if (const std::optional<DecodeRefusal> refusal = RefuseBeforeDecoding(path);
        refusal && refusal->why == DecodeRefusal::Why::TooLarge) {
        const QLocale locale = QLocale::system();
        return QStringLiteral("图像“%1”太大：%2 × %3 像素，超过上限 %4 像素。")
            .arg(name)
            .arg(refusal->size.width)
            .arg(refusal->size.height)
            .arg(locale.toString(static_cast<qulonglong>(refusal->limit)));
    }
    return {};
}

QString NotAPictureToLoad(const std::string& path) {
    return QStringLiteral("文件“%1”不是可以读取的图像（或已损坏）。").arg(ShortName(path));
}

QString ChineseErrorText(const QString& text) {
    static const QRegularExpression notANumber(
        QStringLiteral("^'(.*)' is not a valid floating point value$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression undecodable(
        QStringLiteral("^cannot decode the picture '(.*)'$"),
        QRegularExpression::DotMatchesEverythingOption);
    if (const auto match = notANumber.match(text); match.hasMatch()) {
        if (match.captured(1).trimmed().isEmpty())
            return QStringLiteral("请输入缩放百分比（一个数字）。");
        return QStringLiteral("“%1”不是有效的数字，请输入缩放百分比。").arg(match.captured(1));
    }
    if (text == QLatin1String("Floating point division by zero"))
        return QStringLiteral("缩放百分比不能为 0。");
    if (text == QLatin1String("Invalid floating point operation"))
        return QStringLiteral("数值太大或无效，无法换算为像素坐标。");
    if (const auto match = undecodable.match(text); match.hasMatch())
        return QStringLiteral("无法解码图像“%1”。").arg(match.captured(1));
    // A failed save ends in the system's own words for the cause.
    for (const int error : {ENOENT, EACCES, EPERM, EROFS, ENOSPC, EDQUOT, ENOTDIR, EISDIR,
                            ENAMETOOLONG, EIO, ENOMEM, EEXIST, EBUSY, EXDEV, ELOOP}) {
        const QString cause = QString::fromLocal8Bit(std::strerror(error));
        if (text.endsWith(QStringLiteral("：") + cause))
            return text.left(text.size() - cause.size()) + SystemCause(error);
    }
    // Any other text of a library, which would speak English.
    const bool chinese = std::any_of(text.begin(), text.end(),
                                     [](QChar c) { return c.script() == QChar::Script_Han; });
    if (!chinese && !text.isEmpty())
        return QStringLiteral("操作未能完成：程序内部出错。");
    return text;
}
