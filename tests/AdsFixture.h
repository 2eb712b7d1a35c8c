#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "ads/Guanggao.h"
#include "ads/Shipin.h"
#include "core/Actions.h"
#include "game/SampleSceneAds.h"
#include "platform/LocalAdNetwork.h"

namespace qm::testing {

// The game with its local ad network; short adverts so a test watches many of them.
class AdsTest : public GameTest {
  protected:
    static constexpr float kVideo = 2.0f;

    void SetUp() override { net().timing.videoSeconds = kVideo; }
    void TearDown() override {
        setAdsTestPanel(false);
        Guanggao::registration() = Guanggao::defaultRegistration();
        Shipin::registration() = Shipin::defaultRegistration();
    }

    // A confirmed run, loaded, with the first rewarded video of Guanggao loaded.
    void startGame(bool testPanel = false) {
        setAdsTestPanel(testPanel);
        confirmedRun();
        store.setInt("fujixuanze", 1);
        load();
        seconds(1.0);
    }

    ads::LocalAdNetwork& net() { return session.adNetwork(); }
    Guanggao& guanggao() { return *scene().findComponent<Guanggao>(true); }
    Shipin& shipin() { return *scene().findComponent<Shipin>(true); }

    // A click as a player makes it: refused when the control is hidden or covered.
    void press(const std::string& name) {
        GameObject* o = scene().findIncludingHidden(name);
        ASSERT_NE(o, nullptr) << name;
        auto* button = o->getComponent<Button>();
        ASSERT_NE(button, nullptr) << name;
        ASSERT_EQ(ui::whyNotPressable(scene(), *button), "") << name;
        button->click();
    }

    std::vector<std::string> lines(Log::Level level) {
        std::vector<std::string> out;
        for (const Log::Line& l : log().lines())
            if (l.level == level) out.push_back(l.text);
        return out;
    }
    int count(const std::string& text) {
        int n = 0;
        for (const Log::Line& l : log().lines()) n += l.text == text ? 1 : 0;
        return n;
    }
    // The status line's content, without its tag and time.
    static std::string content(const std::string& statusLine) {
        std::string tag = adtext::kStatusTag;
        size_t time = statusLine.rfind(" | Time: ");
        if (statusLine.compare(0, tag.size(), tag) != 0 || time == std::string::npos) return "";
        return statusLine.substr(tag.size(), time - tag.size());
    }
    int statusCount(const std::string& text) {
        int n = 0;
        for (const Log::Line& l : log().lines()) n += content(l.text) == text ? 1 : 0;
        return n;
    }
    float goldTime() { return luoji().shuangbeijinbitime; }
    float storedGoldTime() { return store.getFloat("shuangbeijinbitime", -1.0f); }
};

}  // namespace qm::testing
