/*
 * Binds text commands to methods of the current LuoJi. Methods that take nothing or one bool go
 * through the shared none and flag adapters, while three with other signatures get handlers that
 * split and check their own argument. Those three return an empty string on success and a message
 * otherwise, and they check the argument before looking for the LuoJi, so a malformed command is
 * reported as such even when no game is loaded.
 */
#include "skills/SkillActions.h"

#include <sstream>
#include <string>
#include <vector>

#include "core/Actions.h"
#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// Splits on whitespace, so repeated blanks yield no empty words. A missing argument and a blank
// one both give an empty list.
std::vector<std::string> words(const std::optional<std::string>& arg) {
    std::vector<std::string> out;
    if (!arg) return out;
    std::istringstream in(*arg);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// PailieJineng takes an offer number and the slot object by name: "3 jinengzuobiao2".
ActionRegistry::Handler placeCard() {
    return [](const std::optional<std::string>& arg) -> std::string {
        std::vector<std::string> w = words(arg);
        // The count is tested before w[0] is read, so an empty argument is refused without
        // indexing the list. The slot name is a single word: a name containing a space makes three
        // words and is refused.
        auto n = w.size() == 2 ? ActionRegistry::parseInt(w[0]) : std::nullopt;
        if (!n) return "expects an offer number and a slot name";
        LuoJi* l = LuoJi::Luoji11();
        if (!l) return actions::missing("LuoJi");
        // The search covers hidden objects, so a card can be placed in a slot that is not showing
        // at the moment.
        GameObject* slot = l->gameObject().scene().findIncludingHidden(w[1]);
        if (!slot) return "there is no object named \"" + w[1] + "\"";
        l->PailieJineng(*n, Ref<GameObject>(slot));
        return "";
    };
}

// Both arguments of the close after a purchase are ignored; they may be given or left out.
ActionRegistry::Handler closeAfterPurchase() {
    return [](const std::optional<std::string>& arg) -> std::string {
        std::vector<std::string> w = words(arg);
        // Both words must parse here because the call below dereferences the same parses without
        // testing them again. One word alone is refused; no words at all stand for 0 and false.
        bool fits = w.empty() || (w.size() == 2 && ActionRegistry::parseInt(w[0]) &&
                                  ActionRegistry::parseBool(w[1]));
        if (!fits) return "expects a price and true or false, or nothing";
        LuoJi* l = LuoJi::Luoji11();
        if (!l) return actions::missing("LuoJi");
        l->GuaiwuMianbanFanhui(w.empty() ? 0 : *ActionRegistry::parseInt(w[0]),
                               w.empty() ? false : *ActionRegistry::parseBool(w[1]));
        return "";
    };
}

// The purchase loop, "DENGJI CISHU HUAFEI"; what it returns goes to the log.
ActionRegistry::Handler purchaseLoop() {
    return [](const std::optional<std::string>& arg) -> std::string {
        std::vector<std::string> w = words(arg);
        std::vector<int> n;
        // Words that are not numbers are dropped here, which is why both lists are counted
        // afterwards: "1 x 2" has three words but two numbers and is refused.
        for (const std::string& s : w)
            if (auto v = ActionRegistry::parseInt(s)) n.push_back(*v);
        if (w.size() != 3 || n.size() != 3) return "expects a level, a count and a price";
        LuoJi* l = LuoJi::Luoji11();
        if (!l) return actions::missing("LuoJi");
        // The coins are really spent, since the loop subtracts from youxibi, but the resulting
        // level is only logged. No skill's level field changes, unlike in the upgrade methods,
        // which add the result to theirs.
        int32_t level = l->TafangShengji(n[0], n[1], n[2]);
        l->engine().log().debug("TafangShengji: " + std::to_string(level));
        return "";
    };
}

}  // namespace

void registerSkillActions(ActionRegistry& r) {
    using namespace actions;
    // The accessor is passed as a function and not called here, so registering needs no LuoJi to
    // exist yet. The reference to r is used only while this function runs.
    auto luoji = [&r](const char* method, void (LuoJi::*m)()) {
        r.add(std::string("LuoJi.") + method, none<LuoJi>("LuoJi", &LuoJi::Luoji11, m));
    };
    auto skill = [&r](const char* method, void (LuoJi::*m)(bool)) {
        r.add(std::string("LuoJi.") + method, flag<LuoJi>("LuoJi", &LuoJi::Luoji11, m));
    };

    // The offer.
    luoji("SuiJishu", &LuoJi::SuiJishu);
    r.add("LuoJi.PailieJineng", placeCard());
    luoji("JinengFanhuiKongZuobiao", &LuoJi::JinengFanhuiKongZuobiao);
    luoji("ShengjiMianban", &LuoJi::ShengjiMianban);
    r.add("LuoJi.GuaiwuMianbanFanhui", closeAfterPurchase());
    luoji("FanhuiBT", &LuoJi::FanhuiBT);
    luoji("JinengFalse", &LuoJi::JinengFalse);
    luoji("ShuaxinJinengbt", &LuoJi::ShuaxinJinengbt);
    luoji("QuanxuanYaoqian", &LuoJi::QuanxuanYaoqian);
    luoji("QuanxuanJineng", &LuoJi::QuanxuanJineng);
    luoji("ShipinQuanxuanjinengBT", &LuoJi::ShipinQuanxuanjinengBT);
    luoji("Quanxuan", &LuoJi::Quanxuan);
    luoji("Shipinpanduan01", &LuoJi::Shipinpanduan01);
    luoji("Shipinpanduan02", &LuoJi::Shipinpanduan02);

    // The fifteen upgrades, the purchase loop, the prices and the weapon booster.
    skill("Xueliang", &LuoJi::Xueliang);
    skill("Huifuliang", &LuoJi::Huifuliang);
    skill("HuJia", &LuoJi::HuJia);
    skill("FanShang", &LuoJi::FanShang);
    skill("ZhuiZong", &LuoJi::ZhuiZong);
    skill("Liliang", &LuoJi::Liliang);
    skill("Jiqiang", &LuoJi::Jiqiang);
    skill("Xuedun", &LuoJi::Xuedun);
    skill("Moli", &LuoJi::Moli);
    skill("Zhili", &LuoJi::Zhili);
    skill("Zhihui", &LuoJi::Zhihui);
    skill("Xiqumofa", &LuoJi::Xiqumofa);
    skill("ShihuaPifu", &LuoJi::ShihuaPifu);
    skill("Huoyantan", &LuoJi::Huoyantan);
    skill("Bingzhuitan", &LuoJi::Bingzhuitan);
    r.add("LuoJi.TafangShengji", purchaseLoop());
    luoji("HuafeiKongzhi", &LuoJi::HuafeiKongzhi);
    luoji("Goumaiwuqi", &LuoJi::Goumaiwuqi);

    // Levelling and the active skills.
    luoji("JingYan", &LuoJi::JingYan);
    luoji("GoumaiDengji", &LuoJi::GoumaiDengji);
    luoji("DengjiJiajian", &LuoJi::DengjiJiajian);
    luoji("ShengjiCishu", &LuoJi::ShengjiCishu);
    luoji("XuedunJineng", &LuoJi::XuedunJineng);
    luoji("XiquMofaJineng", &LuoJi::XiquMofaJineng);
    luoji("MinjieBT", &LuoJi::MinjieBT);
}

}  // namespace qm
