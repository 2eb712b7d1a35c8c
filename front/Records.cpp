/*
 * Works out the records from the difference between two looks at the controller: observe() takes a
 * baseline when it meets a new controller object, and on later frames count() adds what changed
 * since. Each row of keys() ties a save key to a function that reads the value out of a Records
 * and one that writes it in, and loading and saving both go through these rows. Lasting rows are
 * loaded from the store and put back by attach() when the store has lost them; the run's own rows
 * are read afresh by begin().
 */
#include "front/Records.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/LuoJi.h"
#include "core/RunSummary.h"
#include "platform/Assert.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace qm {

namespace {

using K = Store::Kind;

// The gold earned outgrows a stored 32-bit number: it is kept in two, the hundreds of
// millions and the rest.
constexpr int64_t kGoldSplit = 100000000;

// Clamps to 0 through 2147483647, so a larger 64-bit count is stored as the maximum and does not
// wrap.
Store::Value intValue(int64_t v) {
    Store::Value out;
    out.kind = K::Int;
    out.i = static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
    return out;
}

Store::Value floatValue(float v) {
    Store::Value out;
    out.kind = K::Float;
    out.f = v;
    return out;
}

// What a damaged save holds below zero counts as nothing.
int64_t stored(const Store::Value& v) {
    return std::max(0, v.i);
}

// An object made in a freed slot with a new generation gets another key, so the one before it
// still counts as gone.
uint64_t keyOf(const GameObject& o) {
    return (static_cast<uint64_t>(o.id().slot) << 32) | o.id().generation;
}

}  // namespace

const std::vector<Records::Key>& Records::keys() {
    // Spelled so that no key of the controller or the tech tree is one of them (a test checks).
    static const std::vector<Key> table = {
        {"jiluguanka", K::Int, true, [](const Records& r) { return intValue(r.values_.bestStage); },
         [](Records& r, const Store::Value& v) {
             r.values_.bestStage = static_cast<int32_t>(stored(v));
         }},
        {"jilutongguan", K::Float, true,
         [](const Records& r) { return floatValue(r.values_.fastest); },
         [](Records& r, const Store::Value& v) {
             // Zero means no clear yet, and count() tests for it; a NaN, infinite or negative time
             // from the save is turned into that.
             r.values_.fastest = std::isfinite(v.f) && v.f > 0 ? v.f : 0.0f;
         }},
        {"jilujisha", K::Int, true, [](const Records& r) { return intValue(r.values_.destroyed); },
         [](Records& r, const Store::Value& v) { r.values_.destroyed = stored(v); }},
        {"jilujinbi", K::Int, true,
         [](const Records& r) { return intValue(r.values_.gold % kGoldSplit); },
         [](Records& r, const Store::Value& v) {
             // Replaces only the part below a hundred million, so the two gold rows can load in
             // either order. 250000123 is kept as 50000123 here and 2 in the next row. The cap at
             // 99999999 keeps a too large rest from spilling into the other part.
             r.values_.gold = r.values_.gold / kGoldSplit * kGoldSplit +
                              std::min<int64_t>(stored(v), kGoldSplit - 1);
         }},
        {"jilujinbiyi", K::Int, true,
         [](const Records& r) { return intValue(r.values_.gold / kGoldSplit); },
         [](Records& r, const Store::Value& v) {
             r.values_.gold = stored(v) * kGoldSplit + r.values_.gold % kGoldSplit;
         }},
        {"jilujushu", K::Int, true, [](const Records& r) { return intValue(r.values_.runs); },
         [](Records& r, const Store::Value& v) {
             r.values_.runs = static_cast<int32_t>(stored(v));
         }},
        {"jilubenjuguanka", K::Int, false,
         [](const Records& r) { return intValue(r.run_.bestStage ? 1 : 0); },
         [](Records& r, const Store::Value& v) { r.run_.bestStage = v.i != 0; }},
        {"jilubenjutongguan", K::Int, false,
         [](const Records& r) { return intValue(r.run_.fastest ? 1 : 0); },
         [](Records& r, const Store::Value& v) { r.run_.fastest = v.i != 0; }},
        {"jilubenjujieshu", K::Int, false,
         [](const Records& r) { return intValue(r.run_.endCounted ? 1 : 0); },
         [](Records& r, const Store::Value& v) { r.run_.endCounted = v.i != 0; }},
    };
    return table;
}

void Records::save(const char* name) {
    for (const Key& k : keys())
        if (std::strcmp(k.name, name) == 0) {
            Store::Value v = k.read(*this);
            if (k.kind == K::Int)
                store_.setInt(k.name, v.i);
            else
                store_.setFloat(k.name, v.f);
            return;
        }
    QM_ASSERT(false, "a record is saved under a key the records table does not name");
}

namespace {

// A missing key reads as 0, which for the run's rows means not set yet.
Store::Value read(const Store& store, const Records::Key& k) {
    Store::Value v;
    v.kind = k.kind;
    v.i = store.getInt(k.name, 0);
    v.f = store.getFloat(k.name, 0.0f);
    return v;
}

}  // namespace

void Records::attach() {
    // A blank set to compare with; making it only binds the store and writes nothing.
    const Records none(store_);
    for (const Key& k : keys()) {
        if (!k.lasting) continue;
        // A key in the store wins over memory. A missing one is written back only after a first
        // load and only if the record differs from a blank one, so a first launch creates no keys.
        if (store_.hasKey(k.name))
            k.write(*this, read(store_, k));
        else if (loaded_ && !(k.read(*this) == k.read(none)))
            save(k.name);  // erased by a restart: what was kept goes back in the same write
    }
    loaded_ = true;
}

void Records::takeEnemies(const LuoJi& l, std::vector<uint64_t>& out) const {
    out.clear();
    if (GameObject* base = l.tankejidi.get())
        for (GameObject* e : base->transform().children()) out.push_back(keyOf(*e));
    // count() looks keys up by binary search, which needs them in order.
    std::sort(out.begin(), out.end());
}

void Records::begin(const LuoJi& l) {
    // Read from the store and not simply cleared: after a reload in the middle of a run the flags
    // are still there, so an end already counted is not counted again.
    for (const Key& k : keys())
        if (!k.lasting) k.write(*this, read(store_, k));
    // The gold the run already holds is the baseline and does not count as earned.
    gold_ = l.jinbi;
    takeEnemies(l, enemies_);
}

void Records::observe(const Scene* scene) {
    const LuoJi* l = scene ? LuoJi::_luoji.get() : nullptr;
    if (!l) {
        // Forgetting the run makes the next controller seen a first look again.
        watching_ = 0;
        return;
    }
    if (keyOf(l->gameObject()) != watching_) {
        watching_ = keyOf(l->gameObject());
        if (!loaded_) attach();
        begin(*l);
        // Nothing is counted on the first look; against the old baseline, the enemies of the
        // former scene would all seem destroyed.
        return;
    }
    count(*l);
}

void Records::count(const LuoJi& l) {
    // Only a rise counts, and the baseline follows spending down: 100, then 70, then 90 adds 20.
    // The subtraction is done in 64 bits so that it cannot overflow.
    int64_t gold = std::max<int64_t>(0, static_cast<int64_t>(l.jinbi) - gold_);
    gold_ = l.jinbi;
    takeEnemies(l, now_);
    int64_t kills = 0;
    // Keys of the last look that are missing now are kills: from {A, B, C} to {B, D} gives 2, and
    // D is only watched from here on.
    for (uint64_t e : enemies_)
        if (!std::binary_search(now_.begin(), now_.end(), e)) ++kills;
    // Both baselines move before the setup check below, so changes during setup are not counted
    // once the run starts.
    enemies_.swap(now_);
    // Only a run that was set up counts: the setup screen is no run.
    if (l.quedingkaishi == 0) return;
    if (gold > 0) {
        // The cap keeps the hundreds of millions within the 32-bit number they are stored in.
        values_.gold = std::min<int64_t>(values_.gold + gold,
                                         kGoldSplit * std::numeric_limits<int32_t>::max());
        // Both parts are written because a gain can carry over: 99999990 plus 20 becomes 10 here
        // and 1 in the other key.
        save("jilujinbi");
        save("jilujinbiyi");
    }
    if (kills > 0) {
        values_.destroyed =
            std::min<int64_t>(values_.destroyed + kills, std::numeric_limits<int32_t>::max());
        save("jilujisha");
    }
    if (l.guanka > values_.bestStage) {
        values_.bestStage = l.guanka;
        save("jiluguanka");
        if (!run_.bestStage) {
            run_.bestStage = true;
            save("jilubenjuguanka");
        }
    }
    bool over = l.issiwang != 0 || l.istongguan != 0;
    // The end state can last for many frames; the flag, also kept in the store, lets this block
    // run once for a run.
    if (over && !run_.endCounted) {
        if (values_.runs < std::numeric_limits<int32_t>::max()) ++values_.runs;
        save("jilujushu");
        // With no record yet, a clear at 3600 is taken; after that 3500 replaces it, while an
        // equal time does not.
        if (l.istongguan != 0 && l.zonggongtime > 0 &&
            (values_.fastest <= 0 || l.zonggongtime < values_.fastest)) {
            values_.fastest = l.zonggongtime;
            save("jilutongguan");
            run_.fastest = true;
            save("jilubenjutongguan");
        }
        run_.endCounted = true;
        save("jilubenjujieshu");
        // The summary tells the time the record was taken at.
        for (const Ref<GameObject>* panel : {&l.silewuti, &l.tongguanwuti})
            if (GameObject* p = panel->get())
                if (auto* summary = p->getComponent<RunSummary>())
                    summary->endTime = l.zonggongtime;
    }
    // The end panels mark what this run set.
    for (const Ref<GameObject>* panel : {&l.silewuti, &l.tongguanwuti})
        if (GameObject* p = panel->get())
            if (auto* summary = p->getComponent<RunSummary>()) {
                // Set again on each counted frame, so a panel that appears later gets its marks
                // too.
                summary->newBestStage = run_.bestStage;
                summary->newFastest = run_.fastest;
            }
}

std::vector<std::string> Records::lines(const Values& v) {
    // The order must match RecordsPage::lineNames(), as the page pairs the two by index.
    return {
        v.bestStage > 0 ? fmt::format("最高关卡：{}", v.bestStage) : "最高关卡：还没有",
        v.fastest > 0 ? "最快通关：" + RunSummary::playTime(v.fastest) : "最快通关：还没有",
        fmt::format("击毁敌人：{}", v.destroyed),
        fmt::format("获得金币：{}", v.gold),
        fmt::format("已玩局数：{}", v.runs),
    };
}

}  // namespace qm
