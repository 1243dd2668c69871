/*
 * Tests how a '+'-joined list of OCR model names is parsed, how each name maps to a package name,
 * which names lack a model file in a folder, and where the model folder comes from.
 * ParseOcrLanguages must keep the order in which names first appear, drop repeats, and throw
 * OcrLanguagesError on empty parts or stray characters. MissingOcrLanguages, RequireOcrLanguages
 * and the Recogniser constructor are checked against one temporary folder that holds a single
 * model.
 */
#include "ocr/OcrLanguages.h"
#include "ocr/Recogniser.h"

#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

namespace {

// In the third case the repeated eng is dropped where it repeats, not moved: "eng+chi_sim+eng"
// yields eng, then chi_sim.
TEST(OcrLanguages, ParsesNamesInOrderOnce) {
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"chi_sim+eng", {"chi_sim", "eng"}},
        {"eng", {"eng"}},
        {"eng+chi_sim+eng", {"eng", "chi_sim"}},
        {"chi_tra_vert+deu", {"chi_tra_vert", "deu"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseOcrLanguages(c.text), c.names);
    }
}

// Each text either leaves an empty name before, after or between '+' signs, or holds a '/', '.',
// space or ',' inside a name; each must throw rather than return part of a list.
TEST(OcrLanguages, RefusesTextThatNamesNoModels) {
    for (const char* text :
         {"", "+", "eng+", "+eng", "eng++chi_sim", "../eng", "chi sim", "eng,deu"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseOcrLanguages(text), OcrLanguagesError);
    }
}

// The package name is a fixed prefix followed by the language name, lower-cased, with underscores
// turned into hyphens: "chi_tra_vert" ends in "chi-tra-vert", and "Fraktur" ends in "fraktur".
TEST(OcrLanguages, NamesTheDebianPackage) {
    const struct {
        const char* language;
        const char* package;
    } cases[] = {
        {"chi_sim", "tesseract-ocr-chi-sim"},
        {"eng", "tesseract-ocr-eng"},
        {"chi_tra_vert", "tesseract-ocr-chi-tra-vert"},
        {"Fraktur", "tesseract-ocr-fraktur"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OcrLanguagePackage(c.language), c.package) << c.language;
}

// A tessdata folder that holds an English model only, and a folder where a
// German model would be.
class MissingModels : public testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(folder.File("eng.traineddata")) << "model";
        // deu.traineddata is made a directory, so a model path that merely exists must still count
        // as missing.
        std::filesystem::create_directory(folder.Path() / "deu.traineddata");
    }
    TempDir folder;
};

// Missing names come back in the order they were asked for, chi_sim before deu; eng is left out
// because its file exists.
TEST_F(MissingModels, ListsTheLanguagesWithoutAModel) {
    EXPECT_EQ(MissingOcrLanguages("chi_sim+eng+deu", folder.Path()),
              (std::vector<std::string>{"chi_sim", "deu"}));
    EXPECT_TRUE(MissingOcrLanguages("eng", folder.Path()).empty());
    EXPECT_NO_THROW(RequireOcrLanguages("eng", folder.Path()));
}

// The message must name every missing package and must not name eng's, whose model is present;
// Missing() returns the same names in the same order as MissingOcrLanguages.
TEST_F(MissingModels, TheMessageNamesEachPackageToInstall) {
    try {
        RequireOcrLanguages("chi_sim+eng+deu", folder.Path());
        FAIL() << "no error for missing models";
    } catch (const MissingOcrLanguageError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("chi_sim"), std::string::npos) << message;
        EXPECT_NE(message.find("install the package tesseract-ocr-chi-sim"), std::string::npos)
            << message;
        EXPECT_NE(message.find("tesseract-ocr-deu"), std::string::npos) << message;
        EXPECT_EQ(message.find("tesseract-ocr-eng"), std::string::npos) << message;
        EXPECT_EQ(error.Missing(), (std::vector<std::string>{"chi_sim", "deu"}));
    }
}

TEST_F(MissingModels, TheRecogniserChecksBeforeItStarts) {
    // The constructor itself must throw when chi_sim has no model, before any page is given.
    EXPECT_THROW(Recogniser("chi_sim+eng", folder.Path()), MissingOcrLanguageError);
}

// An empty TESSDATA_PREFIX counts as unset and gives the fixed default path. The old value is
// saved first and restored at the end, or the variable is removed if it was unset. A failed EXPECT
// does not return early, so later tests in the process still see the environment as it was.
TEST(OcrLanguages, TessdataFolderFollowsTheEnvironment) {
    const char* before = std::getenv("TESSDATA_PREFIX");
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    setenv("TESSDATA_PREFIX", "/opt/models/tessdata", 1);
    EXPECT_EQ(TessdataFolder(), "/opt/models/tessdata");
    setenv("TESSDATA_PREFIX", "", 1);
    EXPECT_EQ(TessdataFolder(), "/usr/share/tesseract-ocr/5/tessdata");
    if (saved)
        setenv("TESSDATA_PREFIX", saved->c_str(), 1);
    else
        unsetenv("TESSDATA_PREFIX");
}

} // namespace
