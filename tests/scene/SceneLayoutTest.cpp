/*
 * Feeds TOML text to the layout loader and checks which zones come out, then probes the hit test
 * of single zones. Loading goes zone by zone: a fault ends it, keeps the zones read so far and
 * logs one warning.
 */
#include "scene/SceneLayout.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>

#include <string>
#include <vector>

namespace {

TEST(SceneLayout, LoadsZonesInOrderAndStopsAtTheFirstFault) {
    // Also carries a comment, an unknown key and an empty text, none of which may count as a
    // fault.
    const std::string two =
        "# garage\n[[zones]]\nid = \"call\"\ntext = \"Use the phone\"\nrect = [10, 20, 30, 40]\n"
        "unknown = 5\n\n[[zones]]\nid = \"background\"\ntext = \"\"\nrect = [0, 0, 320, 200]\n";
    struct Case {
        const char* name;
        std::string text;
        // Ids expected to survive, in file order. With three numbers in the rect of "b", "a" is
        // kept and the valid "c" after it is not reached.
        std::vector<std::string> ids;
        // Defaults to true, so the faulty cases leave it out.
        bool warns = true;
    } cases[] = {
        {"valid", two, {"call", "background"}, false},
        {"no zones key", "title = \"garage\"\n", {}, false},
        {"empty text", "", {}, false},
        {"five numbers use the first four",
         "[[zones]]\nid = \"a\"\ntext = \"A\"\nrect = [1, 2, 3, 4, 5]\n",
         {"a"},
         false},
        {"three numbers end the load",
         "[[zones]]\nid = \"a\"\ntext = \"A\"\nrect = [1, 2, 3, 4]\n[[zones]]\nid = \"b\"\ntext = "
         "\"B\"\nrect = [1, "
         "2, 3]\n[[zones]]\nid = \"c\"\ntext = \"C\"\nrect = [1, 2, 3, 4]\n",
         {"a"}},
        {"wrong type ends the load",
         "[[zones]]\nid = \"a\"\ntext = \"A\"\nrect = [1, 2, 3, 4]\n[[zones]]\nid = 7\ntext = \"B\"\nrect = "
         "[1, 2, "
         "3, 4]\n",
         {"a"}},
        {"missing key", "[[zones]]\nid = \"a\"\nrect = [1, 2, 3, 4]\n", {}},
        {"zones not tables", "zones = 3\n", {}},
        {"syntax error", "[[zones]\nid = \"a\"\n", {}},
        // The TOML library reads past the text on invalid UTF-8 inside a literal string and
        // recurses once per nesting level; the layout never reaches it.
        {"invalid UTF-8 in a literal string", "a = '\xFF'\n", {}},
        {"nesting without end", "a = " + std::string(100000, '['), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, opened before the load, so the counts below belong to this
        // text alone.
        testsupport::LogCapture log;
        const std::vector<Zone> zones = SceneLayout::Load(c.text);
        std::vector<std::string> ids;
        for (const Zone& z : zones) {
            ids.push_back(z.GetId());
            EXPECT_TRUE(z.IsEnabled());
            // The text cannot name a handler; a zone does nothing on a click until code assigns
            // one.
            EXPECT_FALSE(z.onClick);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "SceneLayout::Load failed: "), c.warns ? 1 : 0);
        // The total is checked as well, so a second message of another kind or priority would fail
        // the case.
        EXPECT_EQ(log.lines().size(), c.warns ? 1u : 0u);
    }
    const std::vector<Zone> zones = SceneLayout::Load(two);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].GetText(), "Use the phone");
    const SDL_Rect r = zones[0].GetRect();
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.w, 30);
    EXPECT_EQ(r.h, 40);
}

TEST(Zone, ContainsOnlyWhenEnabledAndInside) {
    // Starts at 10 and is 5 wide, so it covers 10 to 14; the right and bottom edges are outside.
    Zone z("a", "", 10, 10, 5, 5, true);
    EXPECT_TRUE(z.Contains(10, 10));
    EXPECT_TRUE(z.Contains(14, 14));
    EXPECT_FALSE(z.Contains(15, 10));
    EXPECT_FALSE(z.Contains(10, 15));
    z.SetEnabled(false);
    EXPECT_FALSE(z.Contains(12, 12));
    Zone empty("e", "", 0, 0, 0, 0, true);
    EXPECT_FALSE(empty.Contains(0, 0));

    // A layout may place a zone at the end of the int range; its right and bottom edges lie
    // past INT_MAX and must not wrap around.
    Zone far("f", "", INT_MAX - 5, INT_MAX - 5, 10, 10, true);
    EXPECT_TRUE(far.Contains(INT_MAX - 1, INT_MAX - 1));
    EXPECT_TRUE(far.Contains(INT_MAX, INT_MAX));
    EXPECT_FALSE(far.Contains(INT_MAX - 6, INT_MAX - 1));
    // The right edge is INT_MIN + INT_MAX = -1, which makes -2 the last column inside.
    Zone wide("w", "", INT_MIN, 0, INT_MAX, 1, true);
    EXPECT_TRUE(wide.Contains(-2, 0));
    EXPECT_FALSE(wide.Contains(-1, 0));
}

} // namespace
