/*
 * Keeps the tech levels and derives the bonus values from them every frame. Levels come from the
 * store through one key table that loading and saving share. Awake reads a single switch early,
 * the rest waits for Start or for the first save, and Update then recomputes the bonuses, so a
 * changed level takes effect without further calls.
 */
#include "economy/KeJi.h"

#include "platform/Engine.h"

namespace qm {

Ref<KeJi> KeJi::_keji;

// Before Awake has filled the slot, the current scene is searched and the find is kept. Without an
// engine or a scene the result may be null, so callers must test it.
KeJi* KeJi::KeJi11() {
    if (!_keji && Engine::hasCurrent() && Engine::current().scene())
        _keji = Engine::current().scene()->findComponent<KeJi>(true);
    return _keji.get();
}

// A new saved field needs a row here; the third value is what loading uses when the store has no
// entry.
const std::vector<KeJi::Key>& KeJi::keys() {
    static const std::vector<Key> table = {
        {"zongkejidian", &KeJi::zongkejidian, 0},
        {"xianyoukejidian", &KeJi::xianyoukejidian, 0},
        {"kejijinbidengji", &KeJi::kejijinbidengji, 1},
        {"kejizongxuedengji", &KeJi::kejizongxuedengji, 1},
        {"kejizongmodengji", &KeJi::kejizongmodengji, 1},
        {"kejihuixuedengji", &KeJi::kejihuixuedengji, 1},
        {"kejihuimodengji", &KeJi::kejihuimodengji, 1},
        {"kejiguoguanjinbidengji", &KeJi::kejiguoguanjinbidengji, 1},
        {"iszidongmaiguai", &KeJi::iszidongmaiguai, 0},
        {"isgoumaiwuqi", &KeJi::isgoumaiwuqi, 0},
    };
    return table;
}

const std::vector<KeJi::LabelField>& KeJi::labelFields() {
    static const std::vector<LabelField> table = {
        {"zongkejitxt", &KeJi::zongkejitxt}, {"keji01", &KeJi::keji01}, {"fuji01", &KeJi::fuji01},
        {"keji02", &KeJi::keji02},           {"fuji02", &KeJi::fuji02}, {"keji03", &KeJi::keji03},
        {"fuji03", &KeJi::fuji03},           {"keji04", &KeJi::keji04}, {"fuji04", &KeJi::fuji04},
        {"keji05", &KeJi::keji05},           {"fuji05", &KeJi::fuji05}, {"keji06", &KeJi::keji06},
        {"keji08txt", &KeJi::keji08txt},
    };
    return table;
}

void KeJi::Awake() {
    _keji = this;
    iszidongmaiguai = Engine::current().store().getInt("iszidongmaiguai", 0);
}

void KeJi::Start() { loadLevels(); }

void KeJi::loadLevels() {
    // A second load would overwrite levels gained in play with stored ones, so later calls do
    // nothing.
    if (levelsLoaded_) return;
    levelsLoaded_ = true;
    Store& store = Engine::current().store();
    // The switch was already read in Awake; reading it again would undo a change made since.
    for (const Key& k : keys())
        if (std::string(k.name) != "iszidongmaiguai") this->*k.field = store.getInt(k.name, k.fallback);
}

// The page labels, the weapon panel and the automatic hero buying come with the tech page.
void KeJi::Update() {
    recomputeValues();
    tishitime += deltaTime();
    // Wrapping to 100 instead of 0 keeps an old timer from looking freshly started.
    if (tishitime >= 10000.0f) tishitime = 100.0f;
}

// At level 1 kejijinbi is 100, kejizongxue 40 and kejihuixue 0.01; at level 3 they are 200, 80 and
// 0.02.
void KeJi::recomputeValues() {
    kejijinbi = 50 * kejijinbidengji + 50;
    kejizongxue = 20 * kejizongxuedengji + 20;
    kejizongmo = 20 * kejizongmodengji + 20;
    kejihuixue = 0.005f + static_cast<float>(kejihuixuedengji) * 0.005f;
    kejihuimo = 0.005f + static_cast<float>(kejihuimodengji) * 0.005f;
    kejiguoguanjinbi = 100 * kejiguoguanjinbidengji + 100;
}

void KeJi::Baocun() {
    // Saved before its first frame (a restart or a quit right after a load), the tech tree
    // would otherwise write back levels it has not read yet.
    loadLevels();
    Store& store = Engine::current().store();
    for (const Key& k : keys()) store.setInt(k.name, this->*k.field);
}

}  // namespace qm
