#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "game/GameActions.h"

namespace qm::testing {

// One skill as the tests see it: its card, offer flag, level and price fields, operation.
struct SkillInfo {
    const char* card;
    bool LuoJi::*flag;
    int32_t LuoJi::*level;
    int32_t LuoJi::*price;
    const char* op;
    const char* key;  // the store key of the level
};

inline const std::vector<SkillInfo>& allSkills() {
    static const std::vector<SkillInfo> list = {
        {"jinengwuti1", &LuoJi::isxueliang, &LuoJi::xueliangdengji, &LuoJi::xuelianghuafei,
         "Xueliang", "xueliangdengji"},
        {"jinengwuti2", &LuoJi::ishuifu, &LuoJi::huifudengji, &LuoJi::huifuhuafei, "Huifuliang",
         "huifudengji"},
        {"jinengwuti3", &LuoJi::ishujia, &LuoJi::hujiadengji, &LuoJi::hujiahuafei, "HuJia",
         "hujiadengji"},
        {"jinengwuti4", &LuoJi::isfanshang, &LuoJi::fanshangdengji, &LuoJi::fanshanghuafei,
         "FanShang", "fanshangdengji"},
        {"jinengwuti5", &LuoJi::isxuedun, &LuoJi::xuedundengji, &LuoJi::xuedunhuafei, "Xuedun",
         "xuedundengji"},
        {"jinengwuti6", &LuoJi::isliliang, &LuoJi::liliangdengji, &LuoJi::lilianghuafei, "Liliang",
         "liliangdengji"},
        {"jinengwuti7", &LuoJi::isjiqiang, &LuoJi::jiqiangdengji, &LuoJi::jiqianghuafei, "Jiqiang",
         "jiqiangdengji"},
        {"jinengwuti8", &LuoJi::iszhuizong, &LuoJi::zhuizongdengji, &LuoJi::zhuizonghuafei,
         "ZhuiZong", "zhuizongdengji"},
        {"jinengwuti01", &LuoJi::ismoli, &LuoJi::molidengji, &LuoJi::molihuafei, "Moli",
         "molidengji"},
        {"jinengwuti02", &LuoJi::iszhili, &LuoJi::zhilidengji, &LuoJi::zhilihuafei, "Zhili",
         "zhilidengji"},
        {"jinengwuti03", &LuoJi::iszhihui, &LuoJi::zhihuidengji, &LuoJi::zhihuihuafei, "Zhihui",
         "zhihuidengji"},
        {"jinengwuti04", &LuoJi::isxiqumofa, &LuoJi::xiqumofadengji, &LuoJi::xiqumofahuafei,
         "Xiqumofa", "xiqumofadengji"},
        {"jinengwuti05", &LuoJi::isshihuapifu, &LuoJi::shihuapifudengji, &LuoJi::shihuapifuhuafei,
         "ShihuaPifu", "shihuapifudengji"},
        {"jinengwuti06", &LuoJi::ishuoyantan, &LuoJi::huoyantandengji, &LuoJi::huoyantanhuafei,
         "Huoyantan", "huoyantandengji"},
        {"jinengwuti07", &LuoJi::isbingzhui, &LuoJi::bingzhuitandengji, &LuoJi::bingzhuitanhuafei,
         "Bingzhuitan", "bingzhuitandengji"},
    };
    return list;
}

inline const SkillInfo& skill(const std::string& op) {
    for (const SkillInfo& s : allSkills())
        if (op == s.op) return s;
    throw std::invalid_argument("no skill " + op);
}

// A confirmed run, loaded and one frame in, with helpers for the skill panel.
class SkillTest : public GameTest {
  protected:
    void start(int school = 1, const std::function<void(Store&)>& setup = {}) {
        confirmedRun(school);
        if (setup) setup(store);
        load();
        frames(1);
    }
    // Runs the battle with the first wave held back, so no enemy shoots or is shot down and
    // only the rules under test move the numbers.
    void calmSeconds(double s) {
        for (long i = std::lround(s * 60.0); i > 0; --i) {
            luoji().jiancetankesiwangtime = 0;
            frames(1);
        }
    }
    std::string call(const std::string& op, const std::optional<std::string>& arg = {}) {
        return gameActions().call("LuoJi." + op, arg);
    }
    // The random source's next values, whatever range they are drawn from.
    void queue(std::initializer_list<double> values) {
        for (double v : values) session.random().queue(v);
    }
    GameObject& object(const std::string& name) { return *scene().findIncludingHidden(name); }
    glm::vec3 at(const std::string& name) { return object(name).transform().position(); }
    // Names of the cards standing in the three slots, in slot order ("" for an empty slot).
    std::vector<std::string> slots() {
        std::vector<std::string> out;
        for (const char* slot : {"jinengzuobiao1", "jinengzuobiao2", "jinengzuobiao3"}) {
            std::string found;
            for (const SkillInfo& s : allSkills())
                if (at(s.card) == at(slot)) found = s.card;
            out.push_back(found);
        }
        return out;
    }
    std::set<std::string> raisedFlags() {
        std::set<std::string> out;
        for (const SkillInfo& s : allSkills())
            if (luoji().*s.flag) out.insert(s.op);
        return out;
    }
    const std::vector<std::string>& messages() { return log().messages(); }
};

}  // namespace qm::testing
