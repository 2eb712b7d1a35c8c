#include "app/AutoPlayer.h"

#include <algorithm>

#include "app/Session.h"
#include "core/Actions.h"
#include "core/LuoJi.h"
#include "economy/KeJi.h"
#include "platform/Engine.h"

namespace qm {

namespace {

bool shown(const Ref<GameObject>& o) {
    return o && o->activeInHierarchy();
}

// The offer flags and the operation that buys each skill, for each school in the order a
// player of that school wants them: its weapons first, then what keeps the hero alive.
struct SkillOffer {
    bool LuoJi::*flag;
    const char* op;
};
const SkillOffer kPhysicalSkills[] = {
    {&LuoJi::isjiqiang, "LuoJi.Jiqiang"},   {&LuoJi::iszhuizong, "LuoJi.ZhuiZong"},
    {&LuoJi::isxueliang, "LuoJi.Xueliang"}, {&LuoJi::ishujia, "LuoJi.HuJia"},
    {&LuoJi::isliliang, "LuoJi.Liliang"},   {&LuoJi::ishuifu, "LuoJi.Huifuliang"},
    {&LuoJi::isxuedun, "LuoJi.Xuedun"},     {&LuoJi::isfanshang, "LuoJi.FanShang"},
};
const SkillOffer kMagicSkills[] = {
    {&LuoJi::ishuoyantan, "LuoJi.Huoyantan"}, {&LuoJi::isbingzhui, "LuoJi.Bingzhuitan"},
    {&LuoJi::ismoli, "LuoJi.Moli"},           {&LuoJi::isshihuapifu, "LuoJi.ShihuaPifu"},
    {&LuoJi::iszhili, "LuoJi.Zhili"},         {&LuoJi::iszhihui, "LuoJi.Zhihui"},
    {&LuoJi::isxiqumofa, "LuoJi.Xiqumofa"},   {&LuoJi::isfanshang, "LuoJi.FanShang"},
};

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
            bool physical = random_.range(0, 2) == 0;
            if (!call(physical ? "LuoJi.XuanzeWuli" : "LuoJi.XuanzeMofa"))
                call(physical ? "LuoJi.XuanzeMofa" : "LuoJi.XuanzeWuli");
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

    if (shown(l->guaiwushengjimianban)) {
        if (shown(l->shengjisuo)) return "";  // the cards are still locked
        if (l->wuqixuanze == 2) {
            for (const SkillOffer& s : kMagicSkills)
                if (l->*s.flag && call(s.op, "true")) return last_;
        } else {
            for (const SkillOffer& s : kPhysicalSkills)
                if (l->*s.flag && call(s.op, "true")) return last_;
        }
        call("LuoJi.FanhuiBT");
        return last_;
    }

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
