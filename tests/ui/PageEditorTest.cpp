// The page edits on their own, without the window: a picture at work that
// records what the editor asks of it.
#include "ui/PageEditor.h"

#include "ui/TPageStrip.h"

#include <gtest/gtest.h>

#include <QUndoStack>

#include <memory>
#include <string>
#include <vector>

namespace {

class PageEdits : public ::testing::Test {
  protected:
    PageEdits() {
        strip.setModel(&model);
        // Three photos without corners, so that no thumbnail is made.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            model.Append(PageOfPhoto(name, std::nullopt, {}), {});
    }

    // What the window would do: a photo loaded is the picture at work until
    // it is forgotten.
    PageWork Work() {
        return {[this] { return work; },
                [this] { return work.source; },
                [this](const std::string& source) {
                    loads.push_back(source);
                    work = {};
                    work.source = source;
                    editor->LeaveWork();
                    return true;
                },
                [this](const DocumentPage& page) {
                    work = page;
                    work.id = 0;
                },
                [this] {
                    ++forgets;
                    work = {};
                    editor->LeaveWork();
                },
                [] {}};
    }

    void Select(int row) {
        strip.selectionModel()->select(model.index(row), QItemSelectionModel::ClearAndSelect);
    }

    std::vector<std::string> Sources() const {
        std::vector<std::string> sources;
        for (const DocumentPage& page : model.Pages().Pages())
            sources.push_back(page.source);
        return sources;
    }

    PageListModel model;
    TPageStrip strip{nullptr};
    QUndoStack steps;
    DocumentPage work;
    std::vector<std::string> loads;
    int forgets = 0;
    std::unique_ptr<PageEditor> editor = std::make_unique<PageEditor>(model, strip, steps, Work(), 32);
};

TEST_F(PageEdits, AMoveTakesTheWorkOnThePageAtWorkAndUndoKeepsIt) {
    editor->Show(2);
    ASSERT_EQ(loads, std::vector<std::string>{"c.jpg"});
    ASSERT_EQ(editor->AtWork(), model.PageAt(2).id);
    work.turns = 1; // turned at work, not yet in the document

    Select(2);
    editor->MoveSelected(-1);
    EXPECT_EQ(Sources(), (std::vector<std::string>{"a.jpg", "c.jpg", "b.jpg"}));
    EXPECT_EQ(model.PageAt(1).turns, 1);
    EXPECT_EQ(steps.count(), 1);

    steps.undo();
    EXPECT_EQ(Sources(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(model.PageAt(2).turns, 1) << "the turn came before the move";
    EXPECT_EQ(loads.size(), 1u) << "the page at work stays as it is";
}

TEST_F(PageEdits, RemovingThePageAtWorkForgetsItsPhotoAndUndoBringsThePageBack) {
    editor->Show(1);
    Select(1);
    editor->RemoveSelected();
    EXPECT_EQ(Sources(), (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_EQ(forgets, 1);
    EXPECT_FALSE(editor->AtWork());

    steps.undo();
    EXPECT_EQ(Sources(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    steps.redo();
    EXPECT_EQ(Sources(), (std::vector<std::string>{"a.jpg", "c.jpg"}));
}

TEST_F(PageEdits, AChoiceOfThePageAtWorkIsAStepAndItsUndoOpensThePageAsItWas) {
    editor->Show(0);
    work.filter.filter = PageFilter::Bw;
    editor->ChoiceChanged("增强");
    EXPECT_EQ(model.PageAt(0).filter.filter, PageFilter::Bw);
    ASSERT_EQ(steps.count(), 1);

    steps.undo();
    EXPECT_EQ(model.PageAt(0).filter.filter, PageFilter::None);
    // The work held the filter the page no longer has: the page is opened again.
    EXPECT_EQ(loads, (std::vector<std::string>{"a.jpg", "a.jpg"}));
    EXPECT_EQ(work.filter.filter, PageFilter::None);
    EXPECT_EQ(editor->AtWork(), model.PageAt(0).id);

    // The same choice again is no step.
    editor->ChoiceChanged("增强");
    EXPECT_EQ(steps.index(), 0);
}

TEST_F(PageEdits, PagesAreUnexportedUntilTheyAreExportedAsTheyStand) {
    EXPECT_TRUE(editor->Unexported());
    editor->Exported(editor->Pages());
    EXPECT_FALSE(editor->Unexported());
    editor->ApplyToAll(SizeMode{SizeMode::Kind::Corner}, {}, DewarpMode::Off);
    EXPECT_TRUE(editor->Unexported());
    steps.undo();
    EXPECT_FALSE(editor->Unexported());
}

} // namespace
