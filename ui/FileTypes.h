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
