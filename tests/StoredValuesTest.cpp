// A save written by a damaged or hostile file is outside input: every stored key at the
// edges of its kind must load and play without undefined arithmetic (the sanitizer build
// traps on it), without runaway allocation or loops, and without the experience turning NaN.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace qm
