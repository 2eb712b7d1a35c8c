/*
 * Turns the differences between two frames into a list of happenings: shots, hits, lost enemies,
 * and growth in the fields of LuoJi and KeJi. The table in watched() fixes one index that the
 * record, the shown controls and controls_ all share. observe() looks the controls up when the run
 * is new or one of them is gone, has take() fill now_, compares that with last_ and swaps the two.
 * findControls() has to come before take(), which indexes controls_ by table row.
 */
#include "front/GameWatch.h"

#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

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

// Slot in the high half, generation in the low: slot 3, generation 2 gives 0x300000002. Two
// objects that hold the same slot at different generations so get different keys, and a new one is
// not mistaken for the old.
uint64_t key(const GameObject& o) {
    return (static_cast<uint64_t>(o.id().slot) << 32) | o.id().generation;
}

// The order here is also the order of reporting: take() goes through the tags one after another,
// so new knife shots come before new gun shots whatever their order in the scene.
const std::pair<const char*, Kind> kShotTags[] = {
    {"xiaodao", Kind::KnifeShot},  {"jiqiang", Kind::GunShot}, {"Huoyantan", Kind::FireballShot},
    {"Bingzhui", Kind::SpikeShot}, {"zidan", Kind::TankShot},  {"bosszidan", Kind::BossShot},
};

// One watched value of the record: what its growth (or any change) means, and the control
// whose use it answers.
struct Watched {
    // The KeJi pointer may be null. Whole and fractional fields both come back as double, so a
    // single vector can hold the record and one subtraction gives any row's change.
    std::function<double(const LuoJi&, const KeJi*)> read;
    Kind kind;
    const char* control;  // "" when none
    const char* what;
    // Consulted for skill picks and upgrades: false counts growth alone, true counts a move either
    // way. A period going from 5.0 to 4.5 is an upgrade although its difference is negative.
    bool anyChange;  // periods shrink when upgraded
};

// Reads 0 without a tech object, so the tech rows keep their places in the record and the indexes
// after them do not shift.
double tech(const KeJi* k, int32_t KeJi::*field) {
    return k ? static_cast<double>(k->*field) : 0.0;
}

// Row order matters: observe() takes gold from row 0 and coins from row 1 by number, so a new row
// must not go before those two. Adding one further down is fine, since the other users walk the
// table by index.
const std::vector<Watched>& watched() {
    // Makes a reader for any numeric LuoJi field. The member pointer is captured by value, so the
    // reader stays valid after this helper is gone.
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

// The middle of a control's top edge.
glm::vec3 topOf(const GameObject& o) {
    // Half the widget's height, at its scale in the world, is added to the object's position: a
    // height of 4 at scale 0.5 raises the point by 1. The absolute value keeps a flipped widget's
    // point above it. Without a Widget the position itself is the answer.
    glm::vec3 at = o.transform().position();
    if (auto* w = o.getComponent<Widget>())
        at.y += 0.5f * w->size.y * std::abs(o.transform().lossyScale().y);
    return at;
}

}  // namespace

void GameWatch::findControls(const Scene& scene) {
    const std::vector<Watched>& list = watched();
    // The views point at the table's string literals, which live as long as the program. Were two
    // rows to name the same control, emplace would keep the first.
    std::unordered_map<std::string_view, size_t> byName;
    for (size_t i = 0; i < list.size(); ++i)
        if (*list[i].control) byName.emplace(list[i].control, i);
    // One list for each table row, empty for rows without a control, so take() can index by row
    // without a check. A list may hold several objects of one name.
    controls_.assign(list.size(), {});
    for (const auto& o : scene.objects()) {
        auto it = byName.find(o->name());
        if (it != byName.end()) controls_[it->second].push_back(o.get());
    }
}

// Everything in the snapshot is cleared or assigned anew, because after the swap in observe() it
// still holds the frame before last.
void GameWatch::take(const Scene& scene, const LuoJi& l, Snapshot& s) {
    s.shots.clear();
    s.shotIds.clear();
    for (auto [tag, kind] : kShotTags)
        for (GameObject* o : scene.findAllWithTag(tag)) {
            s.shots.push_back({key(*o), kind, o->transform().position()});
            s.shotIds.insert(key(*o));
        }
    s.enemies.clear();
    // Enemies are the base's direct children that carry a Tangke or a Boss; other children are
    // passed over. Without a base the map stays empty.
    if (GameObject* base = l.tankejidi.get())
        for (GameObject* e : base->transform().children()) {
            if (auto* t = e->getComponent<Tangke>())
                s.enemies[key(*e)] = {e->transform().position(), t->tankexianyouxueliang, false};
            else if (auto* b = e->getComponent<Boss>())
                s.enemies[key(*e)] = {e->transform().position(), b->bossxianyouxueliang, true};
        }
    // May be null; the tech readers then give 0.
    const KeJi* k = KeJi::_keji.get();
    const std::vector<Watched>& list = watched();
    s.record.clear();
    s.shownControls.assign(list.size(), std::nullopt);
    for (size_t i = 0; i < list.size(); ++i) {
        s.record.push_back(list[i].read(l, k));
        // The controls whose use is answered beside them: shown ones only, as the player
        // saw them.
        for (const Ref<GameObject>& c : controls_[i])
            if (GameObject* o = c.get(); o && o->activeInHierarchy()) {
                // The first shown object of that name gives the place. When none is shown the
                // entry stays empty, which observe() reads as "the player could not have used it".
                s.shownControls[i] = topOf(*o);
                break;
            }
    }
    // A panel that does not exist counts as not up.
    s.dead = l.silewuti && l.silewuti->activeInHierarchy();
    s.cleared = l.tongguanwuti && l.tongguanwuti->activeInHierarchy();
}

// The list returned is a member that the next call clears, so a caller must use or copy it before
// then.
const std::vector<Happening>& GameWatch::observe(const Scene* scene) {
    happened_.clear();
    const LuoJi* l = LuoJi::_luoji.get();
    if (!scene || !l) {
        // Forgetting the run makes the next controller count as new, so its first frame is only
        // noted and not compared with a snapshot from before the gap.
        run_ = 0;
        return happened_;
    }
    bool newRun = key(l->gameObject()) != run_;
    // A control made again (its old object gone) is looked up again.
    bool gone = false;
    for (const auto& named : controls_)
        for (const Ref<GameObject>& c : named) gone = gone || !c;
    if (newRun || gone) findControls(*scene);
    take(*scene, *l, now_);
    const Snapshot& now = now_;
    if (newRun) {
        run_ = key(l->gameObject());
        // The fresh snapshot becomes the base for the next call, and nothing is reported. Without
        // this early return a new run's starting values would be compared with the old run's.
        std::swap(last_, now_);
        return happened_;
    }
    auto add = [&](Kind kind, glm::vec3 at = glm::vec3(0.0f), std::string control = "",
                   std::string what = "") {
        happened_.push_back(Happening{kind, at, std::move(control), std::move(what)});
    };

    // A shot is reported once, in the first frame that lists it; one that comes and goes between
    // two calls leaves no trace.
    for (const Snapshot::Shot& shot : now.shots)
        if (!last_.shotIds.count(shot.id)) add(shot.kind, shot.at);
    // An enemy no longer listed explodes where it last stood, as it has no current place. Lost
    // health gives one hit a frame, however many shots landed: from 100 to 70 is a single Hit.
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
    auto wasShown = [&](size_t i) { return last_.shownControls[i].has_value(); };
    // The place comes from the previous frame, because the control may already have moved or
    // hidden in answer to the click.
    auto placeOf = [&](size_t i) { return last_.shownControls[i].value_or(glm::vec3(0.0f)); };
    double gold = delta(0), coins = delta(1);
    for (size_t i = 0; i < list.size(); ++i) {
        const Watched& w = list[i];
        double d = delta(i);
        switch (w.kind) {
            // The margin under 1 lets a whole level count when rounding leaves the difference
            // slightly short, such as 0.9995. Falling coins tell a purchase from experience won in
            // battle.
            case Kind::BoughtLevel:
                // A bought level adds a whole level of experience and costs coins.
                if (d >= 0.999 && coins < 0 && wasShown(i)) add(w.kind, placeOf(i), w.control);
                break;
            // Gold from 5200 to 4200 with coins from 3 to 4 qualifies, as long as the automatic
            // buying reads 0 now and the button was shown a frame ago.
            case Kind::CoinBought:
                // Bought by hand: the automatic buying would say it every frame.
                if (coins > 0 && gold <= -1000 && now.record[i] == 0 && wasShown(i))
                    add(w.kind, placeOf(i), w.control);
                break;
            case Kind::SkillPick:
            case Kind::Upgrade:
                // The 1e-4 margin keeps tiny differences in a period from passing as an upgrade. A
                // skill pick is reported even with no card shown, then with an empty control and
                // the origin as its place; an upgrade without a shown control is dropped.
                if ((w.anyChange ? std::abs(d) > 1e-4 : d > 0)) {
                    // A skill gains its level from its card, or from a select-all; the card
                    // stood shown in either case.
                    std::string control = wasShown(i) ? w.control : "";
                    if (w.kind == Kind::SkillPick || !control.empty())
                        add(w.kind, placeOf(i), control, w.what);
                }
                break;
            default:
                // Gold, coins, hero level and stage report growth alone, so spending gives
                // nothing. They carry no place.
                if (d > 0) add(w.kind);
                break;
        }
    }
    // Reported on the frame the panel comes up, not on each frame it stays.
    if (now.dead && !last_.dead) add(Kind::Death);
    if (now.cleared && !last_.cleared) add(Kind::RunCleared);
    // Has to come last: `now` is a reference to now_, so after the swap it names the older
    // snapshot.
    std::swap(last_, now_);
    return happened_;
}

}  // namespace qm
