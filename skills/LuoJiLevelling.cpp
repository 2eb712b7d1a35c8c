#include <algorithm>

#include "core/Int32.h"
#include "core/LuoJi.h"
#include "core/TanchuXinXi.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// Child 2 of every hero unit is its blood-shield visual.
GameObject* shieldOf(GameObject& hero) {
    return hero.transform().child(2);
}

}  // namespace

// Per-frame blocks 1 to 4 of Gengxin: passive experience, the shield's strength, and the
// two school-bound active skills.
void LuoJi::experienceAndActiveSkills() {
    float dt = deltaTime();

    if (isgongji) {
        jingyantime += dt;
        if (jingyantime >= 1.0f) {
            jingyantime = 0;
            // The trickle stops two levels ahead and at ten levels a stage; past level 14 it
            // all but dries up.
            if (zhujidengji < mul32(10, guanka) && xianyoujingyanzhi < 2.0f) {
                bool early = zhujidengji <= 14;
                float k = early ? 0.1f : 0.01f;
                int32_t m = early ? zhujidengji : mul32(zhujidengji, zhujidengji);
                // Only a damaged save has a negative level; it must not divide by zero.
                int32_t divisor = std::max(add32(m, 1), 1);
                xianyoujingyanzhi += static_cast<float>(guanka) * k / static_cast<float>(divisor);
            }
        }
    }

    // A tenth of the hit points per shield level, from the last frame's hit points.
    xuedunshuoming =
        static_cast<int32_t>(static_cast<uint32_t>(mul64(xueliang, xuedundengji) / 10));

    if (wuqixuanze == 1) {
        showPanel(xuedunanniuwuti, xuedundengji > 0);
        if (xuedun <= 0) {
            if (playchushengdi) {
                for (GameObject* hero : playchushengdi->transform().children()) {
                    if (GameObject* shield = shieldOf(*hero)) {
                        shield->setActive(false);
                        xuedunwuti = shield;
                    }
                }
            }
            xuedun = 0;
        }
        // The load's own pass runs before the launch rule has read the stored shield back;
        // writing then would wipe what the last session left.
        if (started()) saveKey("xuedun");
        if (xueduntime > 0) {
            xueduntime -= dt;
            saveKey("xueduntime");
            showPanel(xuedunsuo, true);
        } else {
            showPanel(xuedunsuo, false);
            xueduntime = 0;
        }
    } else {
        showPanel(xuedunanniuwuti, false);
    }

    if (wuqixuanze == 2) {
        showPanel(xiqumofaanniuwuti, xiqumofadengji > 0);
        // Absorbing counts battle time only: a panel holds the timer and the flag as they are.
        if (isgongji) {
            if (xiqumofatime > 0) {
                xiqumofatime -= dt;
                saveKey("xiqumofatime");
                showPanel(xiqumofasuo, true);
                isxiqumofajineng = true;
            } else {
                showPanel(xiqumofasuo, false);
                isxiqumofajineng = false;
                xiqumofatime = 0;
            }
        }
    } else {
        showPanel(xiqumofaanniuwuti, false);
    }
}

// Block 6: agility runs on game time, paused or not.
void LuoJi::agilityTimer() {
    if (minjietime > 0) {
        minjietime -= deltaTime();
        if (Image* bar = minjietiao.get()) bar->setFillAmount(minjietime / 10.0f);
        minjie = 0.5f;
    } else {
        if (Image* bar = minjietiao.get()) bar->setFillAmount(0);
        minjie = 0;
    }
}

void LuoJi::JingYan() {
    // The bar as drawn last frame decides, as the player saw it.
    Image* bar = jingyantiao.get();
    if (!bar || bar->fillAmount() < 1.0f) {
        TanchuXinXi::show("经验不够。");
        return;
    }
    zhujidengji = add32(zhujidengji, 1);
    xianyoujingyanzhi -= 1.0f;
    Baocun();
    SuiJishu();
}

void LuoJi::GoumaiDengji() {
    if (youxibi < goumaidengjihuafei) {
        TanchuXinXi::show("游戏币不够！");
        return;
    }
    youxibi = sub32(youxibi, goumaidengjihuafei);
    goumaidengjihuafei = std::min(add32(goumaidengjihuafei, 1), 15);
    xianyoujingyanzhi += 1.0f;
}

void LuoJi::DengjiJiajian() {
    zhujidengji = add32(zhujidengji, 1);
    xianyoujingyanzhi -= 1.0f;
    Baocun();
}

void LuoJi::ShengjiCishu() {
    switch (shengjicishu) {
        case 1:
            shengjicishu = 10;
            break;
        case 10:
            shengjicishu = 100;
            break;
        case 100:
            shengjicishu = 1000;
            break;
        case 1000:
            shengjicishu = 1;
            break;
        default:
            break;
    }
}

void LuoJi::XuedunJineng() {
    if (youxibi < xuedunanniuhuafei) {
        TanchuXinXi::show("游戏币不够！");
        return;
    }
    xueduntime = 3;
    // A new shield replaces what is left of the old one.
    xuedun = xuedunshuoming;
    saveKey("xuedun");
    if (playchushengdi) {
        for (GameObject* hero : playchushengdi->transform().children()) {
            if (GameObject* shield = shieldOf(*hero)) {
                shield->setActive(true);
                xuedunwuti = shield;
            }
        }
    }
    youxibi = sub32(youxibi, xuedunanniuhuafei);
    xuedunanniuhuafei = std::min(add32(xuedunanniuhuafei, 1), 20);
}

void LuoJi::XiquMofaJineng() {
    if (youxibi < xiqumofaanniuhuafei) {
        TanchuXinXi::show("游戏币不够!");
        return;
    }
    youxibi = sub32(youxibi, xiqumofaanniuhuafei);
    // A new cast restarts the minute; it does not add to what is left.
    xiqumofatime = 60;
    xiqumofaanniuhuafei = add32(xiqumofaanniuhuafei, xiqumofaanniuhuafei <= 29 ? 1 : 30);
}

void LuoJi::MinjieBT() {
    if (youxibi < 10) {
        TanchuXinXi::show("需要10游戏币\n游戏币不够！");
        return;
    }
    youxibi = sub32(youxibi, 10);
    minjietime = 10;
}

}  // namespace qm
