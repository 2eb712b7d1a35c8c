#include "front/GameWatch.h"

#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "enemies/Boss.h"
#include "enemies/Tangke.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace qm {

namespace {

using Kind = Happening::Kind;

uint64_t key(const GameObject& o) {
    return (static_cast<uint64_t>(o.id().slot) << 32) | o.id().generation;
}

const std::pair<const char*, Kind> kShotTags[] = {
    {"xiaodao", Kind::KnifeShot},  {"jiqiang", Kind::GunShot}, {"Huoyantan", Kind::FireballShot},
    {"Bingzhui", Kind::SpikeShot}, {"zidan", Kind::TankShot},  {"bosszidan", Kind::BossShot},
};

// One watched value of the record: what its growth (or any change) means, and the control
// whose use it answers.
struct Watched {
    std::function<double(const LuoJi&, const KeJi*)> read;
    Kind kind;
    const char* control;  // "" when none
    const char* what;
    bool anyChange;  // periods shrink when upgraded
};

double tech(const KeJi* k, int32_t KeJi::*field) {
    return k ? static_cast<double>(k->*field) : 0.0;
}

const std::vector<Watched>& watched() {
    auto f = [](auto LuoJi::*field) {
        return [field](const LuoJi& l, const KeJi*) { return static_cast<double>(l.*field); };
    };
    auto t = [](int32_t KeJi::*field) {
        return [field](const LuoJi&, const KeJi* k) { return tech(k, field); };
    };
    static const std::vector<Watched> list = {
        {f(&LuoJi::jinbi), Kind::Gold, "", "", false},
        {f(&LuoJi::youxibi), Kind::Coins, "", "", false},
        {f(&LuoJi::zhujidengji), Kind::LevelUp, "", "", false},
        {f(&LuoJi::guanka), Kind::StageClear, "", "", false},
        {f(&LuoJi::xueliangdengji), Kind::SkillPick, "jinengwuti1", "血量", false},
        {f(&LuoJi::huifudengji), Kind::SkillPick, "jinengwuti2", "恢复", false},
        {f(&LuoJi::hujiadengji), Kind::SkillPick, "jinengwuti3", "护甲", false},
        {f(&LuoJi::fanshangdengji), Kind::SkillPick, "jinengwuti4", "反伤", false},
        {f(&LuoJi::xuedundengji), Kind::SkillPick, "jinengwuti5", "血盾", false},
        {f(&LuoJi::liliangdengji), Kind::SkillPick, "jinengwuti6", "力量", false},
        {f(&LuoJi::jiqiangdengji), Kind::SkillPick, "jinengwuti7", "机枪", false},
        {f(&LuoJi::zhuizongdengji), Kind::SkillPick, "jinengwuti8", "飞刀", false},
        {f(&LuoJi::molidengji), Kind::SkillPick, "jinengwuti01", "魔力", false},
        {f(&LuoJi::zhilidengji), Kind::SkillPick, "jinengwuti02", "智力", false},
        {f(&LuoJi::zhihuidengji), Kind::SkillPick, "jinengwuti03", "智慧", false},
        {f(&LuoJi::xiqumofadengji), Kind::SkillPick, "jinengwuti04", "吸取魔力", false},
        {f(&LuoJi::shihuapifudengji), Kind::SkillPick, "jinengwuti05", "石化皮肤", false},
        {f(&LuoJi::huoyantandengji), Kind::SkillPick, "jinengwuti06", "火焰弹", false},
        {f(&LuoJi::bingzhuitandengji), Kind::SkillPick, "jinengwuti07", "冰锥弹", false},
        {f(&LuoJi::jinkuangjinbiZong), Kind::Upgrade, "ShengjiJinkuangZongliang", "", false},
        {f(&LuoJi::jinkuanghuifuZongtime), Kind::Upgrade, "ShengjiJinkuangCD", "", true},
        {f(&LuoJi::jinkuanghuifuliang), Kind::Upgrade, "ShengjiJinkuangHuifuliang", "", false},
        {f(&LuoJi::chengbaorongliang), Kind::Upgrade, "ShengjiChengbaorongliang", "", false},
        {f(&LuoJi::chengbaofacheCD), Kind::Upgrade, "ShengjichengbaoFache", "", true},
        {f(&LuoJi::chezaijinbi), Kind::Upgrade, "Shengjicherongliang", "", false},
        {t(&KeJi::kejijinbidengji), Kind::Upgrade, "ShengjiKeji01", "", false},
        {t(&KeJi::kejizongxuedengji), Kind::Upgrade, "ShengjiKeji02", "", false},
        {t(&KeJi::kejizongmodengji), Kind::Upgrade, "ShengjiKeji03", "", false},
        {t(&KeJi::kejihuixuedengji), Kind::Upgrade, "ShengjiKeji04", "", false},
        {t(&KeJi::kejihuimodengji), Kind::Upgrade, "ShengjiKeji05", "", false},
        {t(&KeJi::kejiguoguanjinbidengji), Kind::Upgrade, "ShengjiKeji06", "", false},
        {t(&KeJi::iszidongmaiguai), Kind::Upgrade, "ShengjiKeji07", "", false},
        {t(&KeJi::isgoumaiwuqi), Kind::Upgrade, "ShengjiKeji08", "", false},
        // Read last: the coin purchase and the bought level are told from these together
        // with the gold and coins above.
        {f(&LuoJi::xianyoujingyanzhi), Kind::BoughtLevel, "GoumaiDengji", "", true},
        {f(&LuoJi::iszidongmaibi), Kind::CoinBought, "GoumaiYouxiBi", "", true},
    };
    return list;
}

// The watched controls by name, each to the entry that names it.
const std::unordered_map<std::string_view, const char*>& controlsByName() {
    static const std::unordered_map<std::string_view, const char*> names = [] {
        std::unordered_map<std::string_view, const char*> m;
        for (const Watched& w : watched())
            if (*w.control) m.emplace(w.control, w.control);
        return m;
    }();
    return names;
}

// The middle of a control's top edge.
glm::vec3 topOf(const GameObject& o) {
    glm::vec3 at = o.transform().position();
    if (auto* w = o.getComponent<Widget>())
        at.y += 0.5f * w->size.y * std::abs(o.transform().lossyScale().y);
    return at;
}

}  // namespace

GameWatch::Snapshot GameWatch::take(const Scene& scene, const LuoJi& l) {
    Snapshot s;
    for (auto [tag, kind] : kShotTags)
        for (GameObject* o : scene.findAllWithTag(tag))
            s.shots[key(*o)] = o->transform().position();
    if (GameObject* base = l.tankejidi.get())
        for (GameObject* e : base->transform().children()) {
            if (auto* t = e->getComponent<Tangke>())
                s.enemies[key(*e)] = {e->transform().position(), t->tankexianyouxueliang, false};
            else if (auto* b = e->getComponent<Boss>())
                s.enemies[key(*e)] = {e->transform().position(), b->bossxianyouxueliang, true};
        }
    const KeJi* k = KeJi::_keji.get();
    s.record.reserve(watched().size());
    for (const Watched& w : watched()) s.record.push_back(w.read(l, k));
    // The controls whose use is answered beside them: shown ones only, as the player saw
    // them; the oldest shown one of a name, found in one pass over the scene.
    // Names are kept once for the process, so each is looked up by name only once.
    for (const auto& o : scene.objects()) {
        auto known = controlOf_.find(&o->name());
        if (known == controlOf_.end()) {
            auto it = controlsByName().find(o->name());
            known =
                controlOf_.emplace(&o->name(), it == controlsByName().end() ? nullptr : it->second)
                    .first;
        }
        const char* control = known->second;
        if (!control || s.shownControls.count(control)) continue;
        if (o->activeInHierarchy()) s.shownControls[control] = topOf(*o);
    }
    s.dead = l.silewuti && l.silewuti->activeInHierarchy();
    s.cleared = l.tongguanwuti && l.tongguanwuti->activeInHierarchy();
    return s;
}

const std::vector<Happening>& GameWatch::observe(const Scene* scene) {
    happened_.clear();
    const LuoJi* l = LuoJi::_luoji.get();
    if (!scene || !l) {
        run_ = 0;
        return happened_;
    }
    Snapshot now = take(*scene, *l);
    if (key(l->gameObject()) != run_) {
        run_ = key(l->gameObject());
        last_ = std::move(now);
        return happened_;
    }
    auto add = [&](Kind kind, glm::vec3 at = glm::vec3(0.0f), std::string control = "",
                   std::string what = "") {
        happened_.push_back(Happening{kind, at, std::move(control), std::move(what)});
    };

    for (auto [tag, kind] : kShotTags)
        for (GameObject* o : scene->findAllWithTag(tag))
            if (!last_.shots.count(key(*o))) add(kind, o->transform().position());
    for (const auto& [id, was] : last_.enemies) {
        auto it = now.enemies.find(id);
        if (it == now.enemies.end())
            add(Kind::Explosion, was.at);
        else if (it->second.hp < was.hp)
            add(Kind::Hit, it->second.at);
    }
    for (const auto& [id, e] : now.enemies)
        if (e.boss && !last_.enemies.count(id)) add(Kind::BossArrival, e.at);

    const std::vector<Watched>& list = watched();
    auto delta = [&](size_t i) { return now.record[i] - last_.record[i]; };
    // Kept under the name's own entry, whichever entry asks.
    auto entry = [](const char* c) {
        auto it = controlsByName().find(c);
        return it == controlsByName().end() ? c : it->second;
    };
    auto wasShown = [&](const char* c) { return last_.shownControls.count(entry(c)) > 0; };
    auto placeOf = [&](const char* c) {
        auto it = last_.shownControls.find(entry(c));
        return it == last_.shownControls.end() ? glm::vec3(0.0f) : it->second;
    };
    double gold = delta(0), coins = delta(1);
    for (size_t i = 0; i < list.size(); ++i) {
        const Watched& w = list[i];
        double d = delta(i);
        switch (w.kind) {
            case Kind::BoughtLevel:
                // A bought level adds a whole level of experience and costs coins.
                if (d >= 0.999 && coins < 0 && wasShown(w.control))
                    add(w.kind, placeOf(w.control), w.control);
                break;
            case Kind::CoinBought:
                // Bought by hand: the automatic buying would say it every frame.
                if (coins > 0 && gold <= -1000 && now.record[i] == 0 && wasShown(w.control))
                    add(w.kind, placeOf(w.control), w.control);
                break;
            case Kind::SkillPick:
            case Kind::Upgrade:
                if ((w.anyChange ? std::abs(d) > 1e-4 : d > 0)) {
                    // A skill gains its level from its card, or from a select-all; the card
                    // stood shown in either case.
                    std::string control = wasShown(w.control) ? w.control : "";
                    if (w.kind == Kind::SkillPick || !control.empty())
                        add(w.kind, placeOf(w.control), control, w.what);
                }
                break;
            default:
                if (d > 0) add(w.kind);
                break;
        }
    }
    if (now.dead && !last_.dead) add(Kind::Death);
    if (now.cleared && !last_.cleared) add(Kind::RunCleared);
    last_ = std::move(now);
    return happened_;
}

}  // namespace qm
