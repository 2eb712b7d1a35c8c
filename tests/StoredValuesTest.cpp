// A save written by a damaged or hostile file is outside input: every stored key at the
// edges of its kind must load and play without undefined arithmetic (the sanitizer build
// traps on it), without runaway allocation or loops, and without the experience turning NaN.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "run/AutoPlayer.h"
#include "run/Session.h"

namespace qm {
namespace {

struct Edge {
    std::string key;
    Store::Value value;
};

std::string describe(const Edge& e) {
    return e.key + "=" +
           (e.value.kind == Store::Kind::Int ? std::to_string(e.value.i)
                                             : std::to_string(e.value.f));
}

// Every key the game reads, at each edge of its kind.
std::vector<Edge> edges() {
    const int32_t ints[] = {INT32_MIN, INT32_MIN + 1, -1, INT32_MAX};
    const float floats[] = {-std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -3.0e38f,
                            3.0e38f,
                            -1.0f};
    std::vector<Edge> out;
    auto addInt = [&](const std::string& key) {
        for (int32_t i : ints) {
            Edge e{key, {}};
            e.value.kind = Store::Kind::Int;
            e.value.i = i;
            out.push_back(e);
        }
    };
    for (const LuoJi::Key& k : LuoJi::keys()) {
        if (k.kind == Store::Kind::Int) {
            addInt(k.name);
        } else {
            for (float f : floats) {
                Edge e{k.name, {}};
                e.value.kind = Store::Kind::Float;
                e.value.f = f;
                out.push_back(e);
            }
        }
    }
    addInt("xuedun");
    for (const KeJi::Key& k : KeJi::keys()) addInt(k.name);
    return out;
}

class StoredValuesTest : public ::testing::TestWithParam<int> {};

// One run of a confirmed game of the given school with the edge value stored, played by the
// autoplayer for a few seconds and relaunched once.
void playWith(const Edge& edge, int school) {
    SCOPED_TRACE(describe(edge) + " school " + std::to_string(school));
    std::map<std::string, Store::Value> initial;
    auto put = [&](const std::string& key, int32_t v) {
        Store::Value value;
        value.i = v;
        initial[key] = value;
    };
    put("quedingkaishi", 1);
    put("wuqixuanze", school);
    put("nandu", 2);
    put("fujixuanze", 1);
    initial[edge.key] = edge.value;
    MemoryStore store(initial);
    Session session(store, 7);
    AutoPlayer player(session, 7);
    player.attach();
    for (int launch = 0; launch < 2; ++launch) {
        session.load();
        session.frames(150);
        LuoJi* l = LuoJi::Luoji11();
        ASSERT_NE(l, nullptr);
        // A run owns at most two heroes, whatever the store claims.
        EXPECT_LE(l->playchushengdi->transform().childCount(), 2);
        if (edge.value.kind == Store::Kind::Int || std::isfinite(edge.value.f)) {
            EXPECT_FALSE(std::isnan(l->xianyoujingyanzhi)) << "the experience turned NaN";
        }
        session.end();
    }
}

TEST_P(StoredValuesTest, EdgeValuesLoadAndPlayInBothSchools) {
    const std::vector<Edge> all = edges();
    // Split in a few shards so the sanitizer build runs them side by side.
    const int shard = GetParam();
    for (size_t i = static_cast<size_t>(shard); i < all.size(); i += 4) {
        for (int school : {1, 2}) playWith(all[i], school);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, StoredValuesTest, ::testing::Values(0, 1, 2, 3));

// A stored value is read as the key table says: the other kind converted when exact and kept
// aside when not, a value beyond what the rules reach brought to the nearest end, a NaN read
// as the default; every change is reported, and a value the game can reach is taken as it is.
struct ReadCase {
    const char* name;
    const char* key;
    Store::Value stored;
    Store::Value loaded;
    bool reported;
    bool keptAside;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

Store::Value intOf(int32_t i) {
    Store::Value v;
    v.i = i;
    return v;
}

Store::Value floatOf(float f) {
    Store::Value v;
    v.kind = Store::Kind::Float;
    v.f = f;
    return v;
}

class StoredReadTest : public qm::testing::GameTest,
                       public ::testing::WithParamInterface<ReadCase> {};

TEST_P(StoredReadTest, TheLoadTakesWhatTheRulesCanReachAndReportsTheRest) {
    const ReadCase& c = GetParam();
    confirmedRun();
    if (c.stored.kind == Store::Kind::Int)
        store.setInt(c.key, c.stored.i);
    else
        store.setFloat(c.key, c.stored.f);
    load();
    Store::Value loaded;
    if (const LuoJi::Key* k = LuoJi::key(c.key)) {
        loaded = luoji().keyValue(*k);
    } else {
        frames(1);  // the tech tree reads its levels before its first frame
        bool found = false;
        for (const KeJi::Key& tech : KeJi::keys()) {
            if (std::string(tech.name) != c.key) continue;
            loaded = intOf(keji().*tech.field);
            found = true;
        }
        ASSERT_TRUE(found) << c.key << " is in neither key table";
    }
    EXPECT_EQ(loaded.kind, c.loaded.kind);
    if (c.loaded.kind == Store::Kind::Int)
        EXPECT_EQ(loaded.i, c.loaded.i);
    else
        EXPECT_EQ(loaded.f, c.loaded.f);
    std::string report;
    for (const Log::Line& line : log().lines())
        if (line.level == Log::Level::Error && line.text.find(c.key) != std::string::npos)
            report = line.text;
    EXPECT_EQ(!report.empty(), c.reported) << report;
    const std::string kept = std::string(c.key) + ".kept";
    EXPECT_EQ(store.hasKey(kept), c.keptAside);
    if (c.keptAside) {
        const Store::Value& v = store.entries().at(kept);
        EXPECT_EQ(v.kind, c.stored.kind);
        EXPECT_EQ(std::memcmp(&v, &c.stored, sizeof v), 0) << "the kept value is not the saved one";
        EXPECT_NE(report.find(kept), std::string::npos) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredReadTest,
    ::testing::Values(
        ReadCase{"GoldInRange", "jinbi", intOf(5000), intOf(5000), false, false},
        ReadCase{"GoldStoredAsAWholeFloat", "jinbi", floatOf(5000.0f), intOf(5000), false, false},
        ReadCase{"GoldStoredAsAFraction", "jinbi", floatOf(20000.5f), intOf(100), true, true},
        ReadCase{"GoldStoredAsNaN", "jinbi", floatOf(std::nanf("")), intOf(100), true, true},
        ReadCase{"GoldNegative", "jinbi", intOf(-5), intOf(0), true, false},
        ReadCase{"StageAtIntMax", "guanka", intOf(INT32_MAX), intOf(100), true, false},
        ReadCase{"StageZero", "guanka", intOf(0), intOf(1), true, false},
        ReadCase{"StageInRange", "guanka", intOf(45), intOf(45), false, false},
        ReadCase{"SkillPastAPressOverItsCap", "fanshangdengji", intOf(5000), intOf(1099), true,
                 false},
        ReadCase{"CoinsNegative", "youxibi", intOf(-1), intOf(0), true, false},
        ReadCase{"PlayTimeNaN", "zonggongtime", floatOf(std::nanf("")), floatOf(0.0f), true, false},
        ReadCase{"PlayTimeInfinite", "zonggongtime", floatOf(INFINITY), floatOf(FLT_MAX), true,
                 false},
        ReadCase{"RefillFasterThanTheUpgradesGo", "jinkuanghuifuZongtime", floatOf(0.1f),
                 floatOf(0.5f), true, false},
        ReadCase{"AbsorbTimerAFrameBelowZero", "xiqumofatime", floatOf(-0.016f), floatOf(-0.016f),
                 false, false},
        ReadCase{"ExperienceStoredAsAnExactInt", "xianyoujingyanzhi", intOf(3), floatOf(3.0f),
                 false, false},
        ReadCase{"ExperienceStoredAsAnIntNoFloatHolds", "xianyoujingyanzhi", intOf(16777217),
                 floatOf(0.0f), true, true},
        ReadCase{"TechLevelZero", "kejijinbidengji", intOf(0), intOf(1), true, false},
        ReadCase{"TechSwitchSeven", "isgoumaiwuqi", intOf(7), intOf(1), true, false}),
    [](const ::testing::TestParamInfo<ReadCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace qm
