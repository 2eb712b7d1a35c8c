/*
 * Tests the script driver by feeding it short scripts as text and reading back its error string
 * and its dumps. An empty error means the whole script ran, while a bad line yields the script
 * name, line number and reason. Dumps gather in one stream for the length of a test, and the
 * newest is parsed as JSON. The good scripts also look at the session and engine directly, since
 * the driver acts on the fixture's own session.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "GameFixture.h"
#include "run/ScriptDriver.h"

using namespace qm;
using qm::testing::GameTest;

namespace {

class ScriptDriverTest : public GameTest {
  protected:
    std::ostringstream out;
    // Declared after out because members are built in order and the driver is handed that stream.
    ScriptDriver driver{session, out};
    std::string run(const std::string& script) {
        std::istringstream in(script);
        return driver.run(in, "test.qms");
    }
    // Relies on each dump being a single line of output. With nothing dumped yet, parsing the
    // empty string throws.
    nlohmann::json lastDump() {
        std::istringstream lines(out.str());
        std::string line, last;
        while (std::getline(lines, line)) last = line;
        return nlohmann::json::parse(last);
    }
};

// One faulty script line and the message expected after the "test.qms:3: " prefix.
struct BadLine {
    std::string line, reason;
};
class BadLineTest : public ScriptDriverTest, public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadLineTest, ABadLineStopsTheScriptWithItsNumberAndReason) {
    // The blank second line counts, which puts the bad line at 3. The dump after it would write to
    // out if the script carried on, so an empty stream proves that it stopped.
    std::string error = run("seed 3\n\n" + GetParam().line + "\ndump\n");
    EXPECT_EQ(error, "test.qms:3: " + GetParam().reason);
    EXPECT_TRUE(out.str().empty());
}

// The press cases have no load line, so the buttons they name are found in a scene the driver
// loads itself.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadLineTest,
    ::testing::Values(
        BadLine{"jump 3", "unknown command \"jump\""}, BadLine{"frames", "usage: frames N"},
        BadLine{"frames -4", "frames expects a whole number of frames, not \"-4\""},
        BadLine{"run soon", "run expects seconds from 0 to 1e17, not \"soon\""},
        BadLine{"store-int guanka 1.5", "store-int expects a 32-bit whole number, not \"1.5\""},
        BadLine{"store-int guanka 99999999999",
                "store-int expects a 32-bit whole number, not \"99999999999\""},
        BadLine{"store-float x", "usage: store-float KEY VALUE"},
        BadLine{"seed many", "seed expects a whole number from 0 to 4294967295, not \"many\""},
        BadLine{"call LuoJi.Fly", "unknown operation \"LuoJi.Fly\""},
        BadLine{"call LuoJi.Jiasu now", "LuoJi.Jiasu: takes no argument"},
        BadLine{"press Nothing", "there is no button named \"Nothing\""},
        BadLine{"press ChongxinKaishi", "cannot press \"ChongxinKaishi\": it is hidden"},
        BadLine{"press Jiasu", "cannot press \"Jiasu\": it is covered by \"wuqixuanzejiemian\""},
        BadLine{"load now", "usage: load"}));

TEST_F(ScriptDriverTest, AScriptSetsUpAStorePlaysAndReports) {
    // A # after a space starts a comment, yet the one inside color='#55FF00' must survive as part
    // of the argument. The doubled backslash puts a literal \n in the script, which the driver
    // turns into a line break in the message.
    std::string error =
        run("# a run whose setup is confirmed\n"
            "store-int quedingkaishi 1   # runs at once\n"
            "store-float shuangbeijinbitime 10.5\n"
            "load\n"
            "frames 1              # the first frame sets the speed to 1.0\n"
            "press Jiasu\n"
            "call TanchuXinXi.Tanchuang <color='#55FF00'>hi</color>\\nthere\n"
            "run 2.5\n"
            "dump\n");
    ASSERT_EQ(error, "");
    nlohmann::json dump = lastDump();
    // The first frame sets 1.0 and the single press of Jiasu raises it to 1.5. Pressing before
    // that frame would let it reset the speed.
    EXPECT_EQ(dump["timeScale"], 1.5);
    EXPECT_EQ(dump["fields"]["quedingkaishi"], 1);
    EXPECT_EQ(dump["messages"], nlohmann::json::array({"<color='#55FF00'>hi</color>\nthere"}));
    EXPECT_TRUE(luoji().iskaishi);
    // The log and messages of a dump are those since the previous one.
    ASSERT_EQ(run("dump\n"), "");
    EXPECT_TRUE(lastDump()["messages"].empty());
}

TEST_F(ScriptDriverTest, CommandsThatNeedTheSceneLoadItFirst) {
    ASSERT_EQ(run("frames 2\n"), "");
    ASSERT_TRUE(session.loaded());
    // Exactly 2, so the implied load adds no frame to the count.
    EXPECT_EQ(engine().clock().frameCount(), 2);
}

TEST_F(ScriptDriverTest, ARestartByScriptRebuildsTheSceneBeforeTheNextLine) {
    // No frames line stands between the call and the dump, so the dump shows what the restart
    // alone has done: guanka falls from 30 to 1, and the wuqixuanzejiemian panel is up again
    // although quedingkaishi was stored as 1.
    ASSERT_EQ(run("store-int quedingkaishi 1\nstore-int guanka 30\nload\ncall "
                  "LuoJi.ChongxinKaishi\ndump\n"),
              "");
    nlohmann::json dump = lastDump();
    EXPECT_EQ(dump["fields"]["guanka"], 1);
    EXPECT_EQ(dump["shown"], nlohmann::json::array({"wuqixuanzejiemian"}));
}

}  // namespace
