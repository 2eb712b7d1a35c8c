#include "run/AutoPlayer.h"

#include <algorithm>

#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "game/GameActions.h"
#include "platform/Engine.h"
#include "run/Session.h"

namespace qm {

namespace {

bool shown(const Ref<GameObject>& o) {
    return o && o->activeInHierarchy();
}

// The skills on the offer cards: the flag that puts a card on show, the operation that buys
// it, and the level and price its card reads, for each school in the order a player of that
// school wants them: its weapon first, then what keeps the hero alive, then the rest.
struct SkillOffer {
    bool LuoJi::*flag;
    const char* op;
    int32_t LuoJi::*level;
    int32_t LuoJi::*price;
    int32_t cap;        // the card refuses from this level on
    bool secondWeapon;  // once learned, the first weapon is never offered again
};
const SkillOffer kPhysicalSkills[] = {
    {&LuoJi::isjiqiang, "LuoJi.Jiqiang", &LuoJi::jiqiangdengji, &LuoJi::jiqianghuafei, 500, false},
    {&LuoJi::ishujia, "LuoJi.HuJia", &LuoJi::hujiadengji, &LuoJi::hujiahuafei, 500, false},
    {&LuoJi::isxueliang, "LuoJi.Xueliang", &LuoJi::xueliangdengji, &LuoJi::xuelianghuafei, 500,
     false},
    {&LuoJi::isliliang, "LuoJi.Liliang", &LuoJi::liliangdengji, &LuoJi::lilianghuafei, 200, false},
    {&LuoJi::isfanshang, "LuoJi.FanShang", &LuoJi::fanshangdengji, &LuoJi::fanshanghuafei, 100,
     false},
    {&LuoJi::ishuifu, "LuoJi.Huifuliang", &LuoJi::huifudengji, &LuoJi::huifuhuafei, 500, false},
    {&LuoJi::isxuedun, "LuoJi.Xuedun", &LuoJi::xuedundengji, &LuoJi::xuedunhuafei, 200, false},
    {&LuoJi::iszhuizong, "LuoJi.ZhuiZong", &LuoJi::zhuizongdengji, &LuoJi::zhuizonghuafei, 500,
     true},
};
const SkillOffer kMagicSkills[] = {
    {&LuoJi::ishuoyantan, "LuoJi.Huoyantan", &LuoJi::huoyantandengji, &LuoJi::huoyantanhuafei, 500,
     false},
    {&LuoJi::isshihuapifu, "LuoJi.ShihuaPifu", &LuoJi::shihuapifudengji, &LuoJi::shihuapifuhuafei,
     500, false},
    {&LuoJi::ismoli, "LuoJi.Moli", &LuoJi::molidengji, &LuoJi::molihuafei, 500, false},
    {&LuoJi::iszhihui, "LuoJi.Zhihui", &LuoJi::zhihuidengji, &LuoJi::zhihuihuafei, 200, false},
    {&LuoJi::iszhili, "LuoJi.Zhili", &LuoJi::zhilidengji, &LuoJi::zhilihuafei, 500, false},
    {&LuoJi::isfanshang, "LuoJi.FanShang", &LuoJi::fanshangdengji, &LuoJi::fanshanghuafei, 100,
     false},
    {&LuoJi::isxiqumofa, "LuoJi.Xiqumofa", &LuoJi::xiqumofadengji, &LuoJi::xiqumofahuafei, 200,
     false},
    {&LuoJi::isbingzhui, "LuoJi.Bingzhuitan", &LuoJi::bingzhuitandengji, &LuoJi::bingzhuitanhuafei,
     500, true},
};

// The steps of the skill panel's multiplier, in the order its button cycles them.
constexpr int32_t kTimesSteps[] = {1, 10, 100, 1000};

// The tech tree: six levelled techs that cost their level in points, two one-off switches.
struct Tech {
    const char* op;
    int32_t KeJi::*level;  // levelled: the price is the level
    int32_t KeJi::*owned;  // one-off: bought once for price
    int32_t price;
};
const Tech kTechs[] = {
    {"KeJi.ShengjiKeji06", &KeJi::kejiguoguanjinbidengji, nullptr, 0},
    {"KeJi.ShengjiKeji01", &KeJi::kejijinbidengji, nullptr, 0},
    {"KeJi.ShengjiKeji02", &KeJi::kejizongxuedengji, nullptr, 0},
    {"KeJi.ShengjiKeji04", &KeJi::kejihuixuedengji, nullptr, 0},
    {"KeJi.ShengjiKeji03", &KeJi::kejizongmodengji, nullptr, 0},
    {"KeJi.ShengjiKeji05", &KeJi::kejihuimodengji, nullptr, 0},
    {"KeJi.ShengjiKeji07", nullptr, &KeJi::iszidongmaiguai, 10},
    {"KeJi.ShengjiKeji08", nullptr, &KeJi::isgoumaiwuqi, 20},
};

// The six economy upgrades, with the price field and the panel each sits in.
struct Upgrade {
    const char* op;
    int32_t LuoJi::*price;
    const char* open;
    const char* close;
};
const Upgrade kUpgrades[] = {
    {"LuoJi.ShengjiJinkuangHuifuliang", &LuoJi::jinkuanghuifulianghuafei, "LuoJi.JinkuangShengjibt",
     "LuoJi.JinkuangFanhui"},
    {"LuoJi.ShengjiJinkuangCD", &LuoJi::jinkuangCDHuafei, "LuoJi.JinkuangShengjibt",
     "LuoJi.JinkuangFanhui"},
    {"LuoJi.ShengjiJinkuangZongliang", &LuoJi::jinkuangZongjinbishengjihuafei,
     "LuoJi.JinkuangShengjibt", "LuoJi.JinkuangFanhui"},
    {"LuoJi.Shengjicherongliang", &LuoJi::chezaihuafei, "LuoJi.ChengbaoShengjibt",
     "LuoJi.ChengbaoFanhui"},
    {"LuoJi.ShengjichengbaoFache", &LuoJi::chengbaofacheCDhuafei, "LuoJi.ChengbaoShengjibt",
     "LuoJi.ChengbaoFanhui"},
    {"LuoJi.ShengjiChengbaorongliang", &LuoJi::chengbaoronglianghuafei, "LuoJi.ChengbaoShengjibt",
     "LuoJi.ChengbaoFanhui"},
};

// Coins kept back for the active skill before any are spent on levels.
constexpr int32_t kCoinReserve = 3;
// What agility costs, as its button says.
constexpr int32_t kAgilityPrice = 10;
// Coins bought before gold goes into upgrades, so a skill offer can always be paid.
constexpr int32_t kCoinPurse = 10;

}  // namespace

AutoPlayer::AutoPlayer(Session& session, uint32_t seed)
    : AutoPlayer(session, seed, gameActions()) {}

AutoPlayer::AutoPlayer(Session& session, uint32_t seed, const ActionRegistry& actions)
    : session_(session), actions_(actions), random_(seed ^ 0x5EEDu) {}

void AutoPlayer::attach() {
    session_.setAfterFrame([this] { afterFrame(); });
}

void AutoPlayer::afterFrame() {
    clock_ += session_.engine().clock().unscaledDeltaTime();
    if (clock_ + 1e-9 < nextTurn_) return;
    nextTurn_ = clock_ + kTurn;
    move();
}

bool AutoPlayer::available(const std::string& op) const {
    if (!actions_.has(op)) return false;
    auto it = restingUntil_.find(op);
    return it == restingUntil_.end() || clock_ >= it->second;
}

bool AutoPlayer::call(const std::string& op, const std::optional<std::string>& arg) {
    if (!available(op)) return false;
    Log& log = session_.log();
    size_t messagesBefore = log.messages().size();
    log.debug("autoplay: " + op + (arg ? " " + *arg : ""));
    std::string error = actions_.call(op, arg);
    if (!error.empty()) log.error("autoplay: " + op + ": " + error);
    // A refusal shows a message; asking again at once would only repeat it.
    if (!error.empty() || log.messages().size() > messagesBefore)
        restingUntil_[op] = clock_ + kRefusedPause;
    if (std::find(used_.begin(), used_.end(), op) == used_.end()) used_.push_back(op);
    last_ = op;
    return true;
}

std::string AutoPlayer::move() {
    last_.clear();
    if (!session_.loaded()) return "";
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return "";

    if (shown(l->silewuti) || shown(l->tongguanwuti)) {
        if (endShownSince_ < 0) endShownSince_ = clock_;
        // Between runs the points earned go into the tech tree, which outlives the restart.
        if (techMove()) return last_;
        if (clock_ - endShownSince_ >= kEndPause && call("LuoJi.ChongxinKaishi"))
            endShownSince_ = -1;
        return last_;
    }
    endShownSince_ = -1;

    if (shown(l->wuqixuanzejiemian)) {
        if (l->wuqixuanze == 0) {
            // The machine gun's bursts clear a wave sooner than the magic school's volleys.
            if (!call("LuoJi.XuanzeWuli")) call("LuoJi.XuanzeMofa");
            return last_;
        }
        // The easiest difficulty still open; a closed one says so and rests.
        if (l->nandu == 0) {
            for (const char* op : {"LuoJi.Nandu1", "LuoJi.Nandu2", "LuoJi.Nandu3"})
                if (call(op)) return last_;
            return last_;
        }
        call("LuoJi.QuedingKaishi");
        return last_;
    }

    if (shown(l->fujixuanzejiemian)) {
        int pick = random_.range(1, 7);
        for (int i = 0; i < 6; ++i)
            if (call("LuoJi.Fuji0" + std::to_string((pick - 1 + i) % 6 + 1))) break;
        return last_;
    }

    if (shown(l->guaiwushengjimianban)) return skillMove(*l);

    if (!l->isgongji) return "";

    if (Image* bar = l->jingyantiao.get();
        bar && bar->fillAmount() >= 1.0f && call("LuoJi.JingYan"))
        return last_;

    int enemies = l->tankejidi ? l->tankejidi->transform().childCount() : 0;
    if (l->wuqixuanze == 1 && shown(l->xuedunanniuwuti) && !shown(l->xuedunsuo) && enemies > 0 &&
        l->xuedun <= 0 && l->youxibi >= l->xuedunanniuhuafei && call("LuoJi.XuedunJineng"))
        return last_;
    if (l->wuqixuanze == 2 && shown(l->xiqumofaanniuwuti) && !shown(l->xiqumofasuo) &&
        enemies > 0 && l->xiqumofatime <= 0 && l->youxibi >= l->xiqumofaanniuhuafei &&
        call("LuoJi.XiquMofaJineng"))
        return last_;

    // Agility doubles the fire while a wave is on the field, once the bar has run out.
    if (Image* bar = l->minjietiao.get();
        bar && bar->fillAmount() <= 0.0f && enemies > l->keyishuaguai &&
        l->youxibi >= kAgilityPrice + kCoinReserve && call("LuoJi.MinjieBT"))
        return last_;

    // The full speed, once a run is going: the same play in less time.
    if (session_.engine().clock().timeScale() < 2.0f && call("LuoJi.Jiasu")) return last_;

    // A second hero doubles the fire, and its price only grows.
    int heroes = l->playchushengdi ? l->playchushengdi->transform().childCount() : 0;
    if (heroes == 1 && l->youxibi >= l->maiguaihuafei && call("LuoJi.GoumaiGuaiwu")) return last_;

    if (int64_t{l->youxibi} >= int64_t{l->goumaidengjihuafei} + kCoinReserve &&
        call("LuoJi.GoumaiDengji"))
        return last_;

    return economyMove();
}

std::string AutoPlayer::skillMove(LuoJi& l) {
    if (shown(l.shengjisuo)) return "";  // the cards are still locked
    const SkillOffer* begin =
        l.wuqixuanze == 2 ? std::begin(kMagicSkills) : std::begin(kPhysicalSkills);
    const SkillOffer* end = l.wuqixuanze == 2 ? std::end(kMagicSkills) : std::end(kPhysicalSkills);
    // Wide, so a save's extreme values read as they are.
    const int64_t spare = int64_t{l.youxibi} - kCoinReserve;
    auto capOf = [&](const SkillOffer& s) {
        // Armour also stops at three levels a stage, as its card says when refused.
        return s.level == &LuoJi::hujiadengji ? std::min<int64_t>(s.cap, 3 * int64_t{l.guanka})
                                              : int64_t{s.cap};
    };
    auto wanted = [&](const SkillOffer& s) {
        // The school's second weapon would shut the first out of every later offer.
        return l.*s.flag && l.*s.level < capOf(s) && !(s.secondWeapon && l.*s.level == 0) &&
               available(s.op);
    };
    // A card's price holds for every level of one click, so a free card is worth the most
    // levels the multiplier gives.
    for (const SkillOffer* s = begin; s != end; ++s)
        if (wanted(*s) && l.*s->price == 0) {
            setTimes(l, 1000);
            if (call(s->op, "true")) return last_;
        }
    // Otherwise the most levels the spare coins pay for in full, on the card wanted most.
    for (const SkillOffer* s = begin; s != end; ++s) {
        if (!wanted(*s)) continue;
        int32_t times = 0;
        for (int32_t step : kTimesSteps)
            if (int64_t{l.*s->price} * step <= spare) times = step;
        if (times == 0) continue;
        setTimes(l, times);
        if (call(s->op, "true")) return last_;
    }
    // A fresh draw is worth its price while a skill of the school is still free to learn.
    bool freeLeft = false;
    for (const SkillOffer* s = begin; s != end; ++s)
        freeLeft = freeLeft || (!s->secondWeapon && l.*s->level < 10 && l.*s->level < capOf(*s));
    if (freeLeft && l.shuaxinxuyaoyouxibi <= spare && call("LuoJi.ShuaxinJinengbt")) return last_;
    call("LuoJi.FanhuiBT");
    return last_;
}

void AutoPlayer::setTimes(LuoJi& l, int32_t times) {
    // The multiplier button steps 1, 10, 100, 1000 and round again.
    for (size_t i = 0; i < std::size(kTimesSteps) && l.shengjicishu != times; ++i)
        if (!call("LuoJi.ShengjiCishu")) break;
}

bool AutoPlayer::techMove() {
    KeJi* k = KeJi::KeJi11();
    if (!k || !available("KeJi.KejiYemian")) return false;
    bool open = shown(k->kejiyemianwuti);
    const Tech* best = nullptr;
    int32_t bestPrice = 0;
    for (const Tech& t : kTechs) {
        if (!available(t.op) || (t.owned && k->*t.owned == 1)) continue;
        int32_t price = t.level ? k->*t.level : t.price;
        if (price <= k->xianyoukejidian && (!best || price < bestPrice)) {
            best = &t;
            bestPrice = price;
        }
    }
    if (best) {
        // Through its page, as a player would: open it, buy, and close it when done.
        if (!open) return call("KeJi.KejiYemian");
        return call(best->op);
    }
    if (open) return call("KeJi.KejiYemian");
    return false;
}

std::string AutoPlayer::economyMove() {
    LuoJi* l = LuoJi::Luoji11();
    // Skills and levels are paid in coins: a small purse of them comes before the upgrades.
    if (l->jinbi >= 1000 && l->youxibi < kCoinPurse && call("LuoJi.GoumaiYouxiBi")) return last_;
    const Upgrade* best = nullptr;
    for (const Upgrade& u : kUpgrades)
        if (available(u.op) && l->jinbi >= l->*u.price && (!best || l->*u.price < l->*best->price))
            best = &u;
    if (best) {
        // Through its panel, as a player would: open, buy, close.
        bool opened = call(best->open);
        call(best->op);
        if (opened) call(best->close);
        return best->op;
    }
    // Gold that the castle can barely hold any more becomes coins.
    if (l->jinbi >= 1000 && l->jinbi >= l->chengbaorongliang / 10 * 8 &&
        call("LuoJi.GoumaiYouxiBi"))
        return last_;
    return "";
}

}  // namespace qm
