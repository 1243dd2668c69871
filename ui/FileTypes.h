#pragma once

#include <QStringList>

enum class FileAccess { Open, Save };

// The file-type list of the picture dialogs: first "All (...)" with the
// patterns of every entry after it, then one "description (*.ext)" per
// format, the formats of the classic picture dialog first (png, jpg, jpeg,
// bmp, ico, emf, wmf, tif, tiff), then those that the image library adds.
// Only formats that this build of the image library can decode (Open) or
// encode (Save) are listed. Patterns are separated by blanks, the separator
// that Qt's file dialog splits on.
QStringList PictureFilters(FileAccess access);

// The patterns of the list's first entry, one "*.ext" each.
QStringList PicturePatterns(FileAccess access);

// True when the file name ends in the extension of a format that opens, in
// any case ("photo.JPG"); the file itself is not read.
bool IsPictureName(const QString& fileName);
