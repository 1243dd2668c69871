/*
 * Decides before anything is decoded whether a path may be loaded as a picture, and turns a failed
 * save's FileError into the Chinese cause that SaveError puts after the file name. The load checks
 * run from cheap to costly: existence, kind of file, read permission, then the pixel count the
 * header claims.
 */
#include "core/FileError.h"

#include "core/ImageFile.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

std::optional<FileError> RefuseToLoad(const std::string& path) {
    struct stat file {};
    if (path.empty())
        return FileError{FileError::What::NoSuchFile, path, ENOENT};
    // stat follows symbolic links, so a link to a folder is refused as Folder. errno is copied at
    // once so that nothing after it can overwrite it.
    if (stat(path.c_str(), &file) != 0) {
        const int error = errno;
        return FileError{error == ENOENT ? FileError::What::NoSuchFile : FileError::What::System,
                         path, error};
    }
    if (S_ISDIR(file.st_mode))
        return FileError{FileError::What::Folder, path, EISDIR};
    if (!S_ISREG(file.st_mode))
        return FileError{FileError::What::NotRegular, path};
    if (access(path.c_str(), R_OK) != 0)
        return FileError{FileError::What::NoPermission, path, errno};
    // Only TooLarge is taken from the pre-decode check, because its NotRegular case was already
    // refused above.
    if (const std::optional<DecodeRefusal> refusal = RefuseBeforeDecoding(path);
        refusal && refusal->why == DecodeRefusal::Why::TooLarge) {
        FileError error{FileError::What::TooLarge, path};
        error.size = refusal->size;
        error.limit = refusal->limit;
        return error;
    }
    return std::nullopt;
}

std::string SaveCause(const FileError& error) {
    using What = FileError::What;
    switch (error.what) {
    case What::NotRegular:
        return "该路径不是普通文件";
    case What::ReadOnly:
        return "文件是只读的";
    case What::NoExtension:
        return "文件名没有扩展名，无法确定图像格式";
    case What::UnknownFormat:
        return "不支持扩展名“" + error.detail + "”的图像格式";
    case What::FloatSamples:
        return "图像的采样是浮点数，“" + error.detail + "”格式无法保存；请存为 .tif";
    case What::ExrDisabled:
        return "图像库的 EXR 编解码器出于安全原因被关闭，无法保存 EXR 文件；请存为 .tif";
    case What::NotEncoded:
        return "无法编码图像";
    case What::NoPages:
        return "文档中没有页面";
    case What::Library:
        return error.detail;
    // Every What without its own sentence, System included, falls back to the system's words for
    // the stored error number.
    default:
        return std::strerror(error.error);
    }
}
