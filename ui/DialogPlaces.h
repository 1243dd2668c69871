#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

class QFileDialog;

// Where the window's file dialogs start: in the folder the user last chose a
// file in (remembered between runs), with a name suggested or none.

// Points the dialog at the last folder and puts `suggested` (a file name
// without folder; empty for none) in its name box, so that nothing of the
// last choice stays selected.
void PrepareDialog(QFileDialog& dialog, const QString& suggested);

// Remembers the folder of the chosen file as the last folder.
void RememberFolder(const std::string& chosen);

// The name to suggest for saving what was made of the photo at `source` in
// the format of the dialog's chosen file type: "NAME_校正.EXT"; empty when
// there is no photo.
QString SuggestedSaveName(const std::string& source, const QFileDialog& dialog);
