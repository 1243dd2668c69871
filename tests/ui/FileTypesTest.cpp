/*
 * Checks the name-filter lists that PictureFilters builds for the open and save dialogs against
 * the formats the linked OpenCV reports it can write. The first entry, "All (...)", must gather
 * every later entry's single pattern in the same order. The classic formats must lead in a fixed
 * order, with each one left out when the library has no writer for it. PatternsOf splits an entry
 * the way the file dialog reads it, so the tests compare patterns rather than raw entry text.
 */
#include "ui/FileTypes.h"

#include <string>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <opencv2/imgcodecs.hpp>

namespace {

// The patterns of one entry, split as Qt's file dialog splits them.
QStringList PatternsOf(const QString& entry) {
    // The pattern list is whatever stands in the last parentheses at the end of the entry:
    // "Bitmaps (*.bmp)" gives "*.bmp", and "All (*.png *.jpg)" gives two patterns once split on
    // spaces. An entry that does not end in " (...)", or that nests parentheses, gives an empty
    // list.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(.*) \\(([^()]*)\\)$")).match(entry);
    if (!match.hasMatch())
        return {};
    return match.captured(2).split(' ', Qt::SkipEmptyParts);
}

} // namespace

TEST(PictureFilters, AllComesFirstAndSelectsEveryListedPattern) {
    for (const FileAccess access : {FileAccess::Open, FileAccess::Save}) {
        SCOPED_TRACE(access == FileAccess::Open ? "open" : "save");
        const QStringList filters = PictureFilters(access);
        ASSERT_GE(filters.size(), 2);
        EXPECT_TRUE(filters[0].startsWith("All ("));
        QStringList listed;
        for (qsizetype k = 1; k < filters.size(); ++k) {
            const QStringList patterns = PatternsOf(filters[k]);
            // Exactly one pattern per entry after "All", so that the collected list lines up
            // pattern for entry with the one inside "All".
            ASSERT_EQ(patterns.size(), 1) << filters[k].toStdString();
            listed << patterns;
        }
        // QStringList equality also compares order, so "All" must list the patterns in the order
        // of the entries below it.
        EXPECT_EQ(PatternsOf(filters[0]), listed);
        // removeDuplicates returns how many strings it dropped; zero means no extension is offered
        // twice.
        EXPECT_EQ(listed.removeDuplicates(), 0);
    }
}

TEST(PictureFilters, ClassicFormatsLeadInTheirOrderWhereTheLibraryHasThem) {
    const struct {
        const char* entry;
        const char* extension;
    } classic[] = {
        {"Portable Network Graphics (*.png)", "png"},
        {"JPEG Image File (*.jpg)", "jpg"},
        {"JPEG Image File (*.jpeg)", "jpeg"},
        {"Bitmaps (*.bmp)", "bmp"},
        {"Icons (*.ico)", "ico"},
        {"Enhanced Metafiles (*.emf)", "emf"},
        {"Metafiles (*.wmf)", "wmf"},
        {"TIFF Images (*.tif)", "tif"},
        {"TIFF Images (*.tiff)", "tiff"},
    };
    for (const FileAccess access : {FileAccess::Open, FileAccess::Save}) {
        SCOPED_TRACE(access == FileAccess::Open ? "open" : "save");
        const QStringList filters = PictureFilters(access);
        // Index 0 is the "All" entry, so the classic formats are matched from index 1, each
        // available one taking the next slot.
        qsizetype next = 1;
        for (const auto& c : classic) {
            // Every OpenCV build writes what it reads among these formats.
            const bool available = cv::haveImageWriter(std::string("x.") + c.extension);
            if (!available) {
                EXPECT_FALSE(filters.contains(c.entry)) << c.entry;
                continue;
            }
            ASSERT_LT(next, filters.size()) << c.entry;
            EXPECT_EQ(filters[next].toStdString(), c.entry);
            ++next;
        }
        // The library's own formats follow, such as the portable pixmaps.
        EXPECT_TRUE(filters.indexOf("Portable Pixmaps (*.ppm)") >= next);
    }
    // PNG is expected at the top of the open list without consulting haveImageWriter.
    EXPECT_EQ(PictureFilters(FileAccess::Open)[1], "Portable Network Graphics (*.png)");
}

TEST(PictureFilters, OpenListsOnlyWhatDecodesAndSaveOnlyWhatEncodes) {
    const QStringList open = PictureFilters(FileAccess::Open);
    const QStringList save = PictureFilters(FileAccess::Save);
    for (const QString& entry : save.mid(1)) {
        // value(0) gives an empty string if the entry has no pattern; mid(1) drops the leading
        // '*', so "*.png" becomes ".png" and the name asked about is "x.png".
        const std::string extension = PatternsOf(entry).value(0).mid(1).toStdString();
        EXPECT_TRUE(cv::haveImageWriter("x" + extension)) << entry.toStdString();
    }
    // The open list must be a subset of the save list, which with the check above ties every
    // opened format to a writer.
    for (const QString& entry : open.mid(1)) {
        EXPECT_TRUE(save.contains(entry)) << entry.toStdString();
    }
}
