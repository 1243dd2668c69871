#include "ui/DialogPlaces.h"

#include "ui/WindowSettings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>

void PrepareDialog(QFileDialog& dialog, const QString& suggested) {
    const QString folder = QSettings().value(WindowSettings::LastFolder).toString();
    if (!folder.isEmpty() && QDir(folder).exists())
        dialog.setDirectory(folder);
    dialog.selectFile(suggested);
    // Qt's own dialog keeps in its name box what was chosen in its last run,
    // also when told to select no file.
    if (suggested.isEmpty()) {
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->clear();
    }
}

void RememberFolder(const std::string& chosen) {
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(chosen)));
    QSettings().setValue(WindowSettings::LastFolder, file.absolutePath());
}

QString SuggestedSaveName(const std::string& source, const QFileDialog& dialog) {
    if (source.empty())
        return {};
    const QString stem =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(source))).completeBaseName();
    // "Portable Network Graphics (*.png)": the first pattern's extension.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(dialog.selectedNameFilter());
    const QString extension = match.hasMatch() ? match.captured(1) : QStringLiteral("png");
    return stem + QStringLiteral("_校正.") + extension;
}
