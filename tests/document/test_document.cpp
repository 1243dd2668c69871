/*
 * Tests Document's page list using three helpers: Page makes a page with only its source set,
 * Order flattens the sources into one string so an expected order reads "a b c", and Abcd builds a
 * fresh four-page document. Ids must be unique, must not be taken from the page, must not be 0 and
 * must not be reused after removal. Positions are checked for Move, Insert, Reorder and Replace.
 * Each test builds its own document, so nothing carries over between them.
 */
#include "document/Document.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

DocumentPage Page(const std::string& source) {
    DocumentPage page;
    page.source = source;
    return page;
}

// The pages' sources in the document's order, as one text: "a b c".
std::string Order(const Document& document) {
    std::string order;
    for (const DocumentPage& page : document.Pages())
        order += (order.empty() ? "" : " ") + page.source;
    return order;
}

Document Abcd() {
    Document document;
    for (const char* source : {"a", "b", "c", "d"})
        document.Add(Page(source));
    return document;
}

TEST(Document, IdsAreUniqueAndFollowThePagesWhereverTheyGo) {
    Document document;
    DocumentPage given = Page("a");
    given.id = 77; // a page's own id is not taken
    const PageId a = document.Add(given);
    const PageId b = document.Add(Page("b"));
    // Insert at position 0 puts the new page before a and b, hence "c a b".
    const PageId c = document.Insert(0, Page("c"));
    EXPECT_EQ(Order(document), "c a b");
    // The set collapses duplicates, so a size of 3 proves the three ids differ.
    EXPECT_EQ(std::set<PageId>({a, b, c}).size(), 3u);
    EXPECT_NE(a, 77);
    EXPECT_NE(a, 0);
    EXPECT_EQ(document.At(1).id, a);

    // An id that left is never given again, even when it was the newest.
    ASSERT_TRUE(document.Remove(c));
    const PageId d = document.Add(Page("d"));
    EXPECT_NE(d, c);
    EXPECT_EQ(Order(document), "a b d");

    // From "a b d", the page at index 2 (d) goes to the front, giving "d a b": d is at 0 and a is
    // at 1.
    document.Move(2, 0);
    EXPECT_EQ(document.PositionOf(d), 0u);
    EXPECT_EQ(document.PositionOf(a), 1u);
    EXPECT_EQ(document.Find(b)->source, "b");
    // c was removed, so every lookup by its id reports absence, and a second Remove returns false
    // instead of throwing.
    EXPECT_EQ(document.PositionOf(c), std::nullopt);
    EXPECT_EQ(document.Find(c), nullptr);
    EXPECT_FALSE(document.Remove(c));
}

TEST(Document, MoveKeepsTheOthersInTheirOrder) {
    // The page at `from` ends at index `to` and the others keep their order: {0, 3} lifts a out of
    // "a b c d", leaving "b c d", and puts it at 3, giving "b c d a". {1, 2} and {2, 1} both swap
    // neighbours and so give the same result.
    const struct {
        std::size_t from, to;
        const char* order;
    } cases[] = {
        {0, 3, "b c d a"}, {3, 0, "d a b c"}, {1, 2, "a c b d"},
        {2, 1, "a c b d"}, {2, 2, "a b c d"}, {0, 1, "b a c d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        Document document = Abcd();
        document.Move(c.from, c.to);
        EXPECT_EQ(Order(document), c.order);
    }
    Document document = Abcd();
    // Index 4 is past the last of four pages at either end, and Insert at 5 is past the end too;
    // none of these calls may change the order.
    EXPECT_THROW(document.Move(4, 0), std::out_of_range);
    EXPECT_THROW(document.Move(0, 4), std::out_of_range);
    EXPECT_THROW(document.Insert(5, Page("e")), std::out_of_range);
    EXPECT_EQ(Order(document), "a b c d");
}

TEST(Document, ReorderTakesEachPageOnceOrChangesNothing) {
    Document document = Abcd();
    std::vector<PageId> ids;
    for (const DocumentPage& page : document.Pages())
        ids.push_back(page.id);
    // ids hold a b c d in order, so this list asks for "c a d b".
    document.Reorder({ids[2], ids[0], ids[3], ids[1]});
    EXPECT_EQ(Order(document), "c a d b");

    const std::vector<std::vector<PageId>> refused = {
        {ids[0], ids[1], ids[2]},                 // one left out
        {ids[0], ids[1], ids[2], ids[2]},         // one twice
        {ids[0], ids[1], ids[2], ids[3], ids[3]}, // one twice beyond the count
        {ids[0], ids[1], ids[2], 999},            // one not in the document
    };
    // Each refused list must throw invalid_argument before anything moves, so the order from the
    // accepted Reorder survives.
    for (const std::vector<PageId>& order : refused) {
        EXPECT_THROW(document.Reorder(order), std::invalid_argument);
        EXPECT_EQ(Order(document), "c a d b");
    }
}

TEST(Document, ReplaceKeepsThePlaceAndTheId) {
    Document document = Abcd();
    const PageId b = document.At(1).id;
    DocumentPage changed = Page("B");
    changed.turns = 3;
    changed.corners = QuadF{{PointF{1, 2}, PointF{30, 2}, PointF{30, 40}, PointF{1, 40}}};
    changed.filter.filter = PageFilter::Bw;
    // The replacement's own id is ignored: the page stays at index 1 under b, and 12345 names no
    // page, so Replace on it returns false.
    changed.id = 12345;
    ASSERT_TRUE(document.Replace(b, changed));
    EXPECT_EQ(Order(document), "a B c d");
    const DocumentPage& kept = *document.Find(b);
    EXPECT_EQ(kept.id, b);
    EXPECT_EQ(kept.turns, 3);
    EXPECT_EQ(kept.corners->corners[2].y, 40);
    EXPECT_EQ(kept.filter.filter, PageFilter::Bw);
    EXPECT_FALSE(document.Replace(12345, changed));
}

TEST(Document, TheFirstPageWithoutCornersIsFound) {
    Document document = Abcd();
    const QuadF quad{{PointF{0, 0}, PointF{9, 0}, PointF{9, 9}, PointF{0, 9}}};
    // A fresh Abcd has no corners on any page, so the first page is found.
    EXPECT_EQ(document.PageWithoutCorners(), 0u);
    // Corners go on pages 0, 1 and 3, so page 2 is the first page left without them.
    for (std::size_t k : {0u, 1u, 3u}) {
        DocumentPage page = document.At(k);
        page.corners = quad;
        document.Replace(page.id, page);
    }
    EXPECT_EQ(document.PageWithoutCorners(), 2u);
    DocumentPage page = document.At(2);
    page.corners = quad;
    document.Replace(page.id, page);
    EXPECT_EQ(document.PageWithoutCorners(), std::nullopt);
    // An empty document, like a fully cornered one, has no such page.
    EXPECT_EQ(Document().PageWithoutCorners(), std::nullopt);
}

} // namespace
