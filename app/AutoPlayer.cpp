/*
 * Plays the game by itself through the named operations of an action registry. The session calls
 * afterFrame after its frames; once per turn that runs move, which checks the screens in a fixed
 * order, end panel first and economy last, and stops at the first one it can act on. Operations go
 * through call, which notes refusals and failures so that the same operation rests for a while and
 * a later choice gets its turn.
 */
#include "app/AutoPlayer.h"

#include <algorithm>

#include "app/Session.h"
#include "core/Actions.h"
#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

namespace {

bool shown(const Ref<GameObject>& o) {
    return o && o->activeInHierarchy();
}

// The offer flags and the operation that buys each skill, physical school first.
struct SkillOffer {
    bool LuoJi::*flag;
    const char* op;
};
const SkillOffer kSkills[] = {
    {&LuoJi::isjiqiang, "LuoJi.Jiqiang"},       {&LuoJi::iszhuizong, "LuoJi.ZhuiZong"},
    {&LuoJi::isliliang, "LuoJi.Liliang"},       {&LuoJi::isxueliang, "LuoJi.Xueliang"},
    {&LuoJi::isxuedun, "LuoJi.Xuedun"},         {&LuoJi::ishujia, "LuoJi.HuJia"},
    {&LuoJi::ishuifu, "LuoJi.Huifuliang"},      {&LuoJi::isfanshang, "LuoJi.FanShang"},
    {&LuoJi::ishuoyantan, "LuoJi.Huoyantan"},   {&LuoJi::isbingzhui, "LuoJi.Bingzhuitan"},
    {&LuoJi::iszhihui, "LuoJi.Zhihui"},         {&LuoJi::ismoli, "LuoJi.Moli"},
    {&LuoJi::isxiqumofa, "LuoJi.Xiqumofa"},     {&LuoJi::iszhili, "LuoJi.Zhili"},
    {&LuoJi::isshihuapifu, "LuoJi.ShihuaPifu"},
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

}  // namespace

AutoPlayer::AutoPlayer(Session& session, uint32_t seed)
    : AutoPlayer(session, seed, gameActions()) {}

// A caller may give the session the same seed, as runHeadless does; the XOR makes the player's own
// differ, 1 becoming 0x5EEC.
AutoPlayer::AutoPlayer(Session& session, uint32_t seed, const ActionRegistry& actions)
    : session_(session), actions_(actions), random_(seed ^ 0x5EEDu) {}

void AutoPlayer::attach() {
    // The callback holds this, so the player must stay in place while the session runs frames.
    session_.setAfterFrame([this] { afterFrame(); });
}

void AutoPlayer::afterFrame() {
    // Unscaled time keeps the pace of turns the same when the game's speed changes.
    clock_ += session_.engine().clock().unscaledDeltaTime();
    // The small tolerance lets a turn start on its frame when summed frame times land a hair
    // short.
    if (clock_ + 1e-9 < nextTurn_) return;
    // Counted from now, so a long frame brings one move and no burst of late ones.
    nextTurn_ = clock_ + kTurn;
    move();
}

bool AutoPlayer::available(const std::string& op) const {
    if (!actions_.has(op)) return false;
    auto it = restingUntil_.find(op);
    return it == restingUntil_.end() || clock_ >= it->second;
}

// True means the operation was run, even if it failed or was refused; false means it is unknown or
// resting and nothing happened, so the caller may try another.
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
        // -1 stands for no end panel showing; the pause runs from the first turn that sees one.
        if (endShownSince_ < 0) endShownSince_ = clock_;
        if (clock_ - endShownSince_ >= kEndPause && call("LuoJi.ChongxinKaishi"))
            endShownSince_ = -1;
        return last_;
    }
    endShownSince_ = -1;

    if (shown(l->wuqixuanzejiemian)) {
        // School, difficulty and start each take a turn of their own, as every branch returns.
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
        // A pick of 5 tries 5, 6, 1, 2, 3, 4 until one is not resting.
        int pick = random_.range(1, 7);
        for (int i = 0; i < 6; ++i)
            if (call("LuoJi.Fuji0" + std::to_string((pick - 1 + i) % 6 + 1))) break;
        return last_;
    }

    if (shown(l->guaiwushengjimianban)) {
        if (shown(l->shengjisuo)) return "";  // the cards are still locked
        for (const SkillOffer& s : kSkills)
            if (l->*s.flag && call(s.op, "true")) return last_;
        call("LuoJi.FanhuiBT");
        return last_;
    }

    if (!l->isgongji) return "";

    if (Image* bar = l->jingyantiao.get();
        bar && bar->fillAmount() >= 1.0f && call("LuoJi.JingYan"))
        return last_;

    int enemies = l->tankejidi ? l->tankejidi->transform().childCount() : 0;
    // The call stands last in the condition, so it is made only when all the rest holds; a resting
    // skill lets the turn go on to the next choice.
    if (l->wuqixuanze == 1 && shown(l->xuedunanniuwuti) && !shown(l->xuedunsuo) && enemies > 0 &&
        l->xuedun <= 0 && l->youxibi >= l->xuedunanniuhuafei && call("LuoJi.XuedunJineng"))
        return last_;
    if (l->wuqixuanze == 2 && shown(l->xiqumofaanniuwuti) && !shown(l->xiqumofasuo) &&
        enemies > 0 && l->xiqumofatime <= 0 && l->youxibi >= l->xiqumofaanniuhuafei &&
        call("LuoJi.XiquMofaJineng"))
        return last_;

    // With a price of 10 this waits for 13 coins; the 64-bit sum cannot overflow near the top of
    // int32_t.
    if (int64_t{l->youxibi} >= int64_t{l->goumaidengjihuafei} + kCoinReserve &&
        call("LuoJi.GoumaiDengji"))
        return last_;

    return economyMove();
}

// Buys the cheapest affordable upgrade, the earlier table row on a tie. Needs the LuoJi that move
// has already checked for null. With none to buy, it trades gold from 1000 up once the castle is
// 8/10 full: a capacity of 5000 gives 500 * 8 = 4000.
std::string AutoPlayer::economyMove() {
    LuoJi* l = LuoJi::Luoji11();
    const Upgrade* best = nullptr;
    for (const Upgrade& u : kUpgrades)
        if (available(u.op) && l->jinbi >= l->*u.price && (!best || l->*u.price < l->*best->price))
            best = &u;
    if (best) {
        // Through its panel, as a player would: open, buy, close.
        bool opened = call(best->open);
        call(best->op);
        if (opened) call(best->close);
        // Not last_, which by now may name the panel's close operation.
        return best->op;
    }
    // Gold that the castle can barely hold any more becomes coins.
    if (l->jinbi >= 1000 && l->jinbi >= l->chengbaorongliang / 10 * 8 &&
        call("LuoJi.GoumaiYouxiBi"))
        return last_;
    return "";
}

}  // namespace qm
