// The desktop entry offers the window for exactly the pictures it opens.
#include "ui/FileTypes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include <QMimeDatabase>
#include <QStringList>

namespace {

// The keys of the entry's [Desktop Entry] group with their values.
std::map<std::string, std::string> DesktopEntry() {
    // If the file cannot be opened, the first getline fails and the map comes back empty, so every
    // test below fails on a missing key rather than crashing.
    std::ifstream file(ZARQUENT_DESKTOP_ENTRY);
    std::map<std::string, std::string> keys;
    std::string line;
    bool inGroup = false;
    while (std::getline(file, line)) {
        // A line opening with '[' starts a group, and only lines inside [Desktop Entry] are kept.
        // Keys from a later group cannot overwrite them. A repeated key keeps its last value, and
        // a line without '=' is skipped.
        if (line.starts_with('['))
            inGroup = line == "[Desktop Entry]";
        else if (const auto equals = line.find('='); inGroup && equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

QStringList EntryMimeTypes() {
    // Example: "image/png;image/jpeg;" gives two names, because SkipEmptyParts drops the empty
    // piece after the trailing ';'. A missing key reads as an empty string and gives an empty
    // list.
    return QString::fromStdString(DesktopEntry()["MimeType"]).split(';', Qt::SkipEmptyParts);
}

} // namespace

TEST(DesktopEntry, StartsTheWindowWithTheFilesChosen) {
    const auto keys = DesktopEntry();
    // Asserting on Exec first stops the test before at() could throw on an unread entry. The
    // message shows which file was read.
    ASSERT_TRUE(keys.contains("Exec")) << ZARQUENT_DESKTOP_ENTRY;
    EXPECT_EQ(keys.at("Exec"), "zarquent %F");
    EXPECT_EQ(keys.at("Icon"), "zarquent");
}

TEST(DesktopEntry, NamesTheTypeOfEveryPictureTheWindowOpens) {
    const QMimeDatabase types;
    const QStringList listed = EntryMimeTypes();
    for (const QString& pattern : PicturePatterns(FileAccess::Open)) {
        // Assuming a pattern such as "*.png", mid(1) keeps ".png", and the name "x.png" is matched
        // by extension alone, so no file has to exist.
        const QString name = QStringLiteral("x") + pattern.mid(1);
        const QMimeType type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        // A default type is the generic fallback the database returns when no extension matches.
        if (type.isDefault())
            continue; // a format that the desktop has no type for
        EXPECT_TRUE(listed.contains(type.name()))
            << pattern.toStdString() << " opens, but " << type.name().toStdString()
            << " is not in the entry's MimeType";
    }
}

TEST(DesktopEntry, NamesOnlyTypesThatTheWindowOpens) {
    const QMimeDatabase types;
    for (const QString& listed : EntryMimeTypes()) {
        const QMimeType type = types.mimeTypeForName(listed);
        ASSERT_TRUE(type.isValid()) << listed.toStdString() << " is no known type";
        bool opens = false;
        for (const QString& suffix : type.suffixes())
            opens = opens || IsPictureName(QStringLiteral("x.") + suffix);
        EXPECT_TRUE(opens) << "the window opens no file of type " << listed.toStdString();
    }
}
