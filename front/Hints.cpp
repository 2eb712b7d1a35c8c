#include "front/Hints.h"

#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "front/Menu.h"
#include "front/Records.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace qm {

namespace {

uint64_t keyOf(const GameObject& o) {
    return (static_cast<uint64_t>(o.id().slot) << 32) | o.id().generation;
}

const glm::vec4 kHintFace = kit::rgb(0x2E5E3A, 0.94f);
const glm::vec4 kHintText = kit::rgb(0xF1F8E9);
const glm::vec4 kRingColour = kit::rgb(0xAEEA00);

}  // namespace

const std::vector<Hints::Hint>& Hints::hints() {
    // Spelled so that no key of the controller, the tech tree or the records is one of them.
    static const std::vector<Hint> all = {
        {"xinshoujinkuang", "tishiJinkuang", "提示：升级金矿，金币来得更快\n（点一下关闭）"},
        {"xinshoukeji", "tishiKeji", "提示：打开科技，科技点让每一局都更强\n（点一下关闭）"},
        {"xinshousudu", "tishiSudu", "提示：点游戏速度，让战斗快起来\n（点一下关闭）"},
    };
    return all;
}

const std::vector<const char*>& Hints::ringEdges() {
    static const std::vector<const char*> names = {"tishiKuangShang", "tishiKuangXia",
                                                   "tishiKuangZuo", "tishiKuangYou"};
    return names;
}

void Hints::save(size_t hint) {
    store_.setInt(hints()[hint].key, done_[hint] ? 1 : 0);
}

void Hints::decide() {
    const std::vector<Hint>& all = hints();
    done_.assign(all.size(), true);
    bool any = false;
    for (const Hint& h : all) any = any || store_.hasKey(h.key);
    if (any) {
        for (size_t i = 0; i < all.size(); ++i) done_[i] = store_.getInt(all[i].key, 1) != 0;
    } else {
        // New: the run not set up yet, at the first stage, no tech point ever earned and no
        // record kept. Anything else is a save someone already plays.
        const LuoJi* l = LuoJi::_luoji.get();
        bool fresh =
            l && l->quedingkaishi == 0 && l->guanka <= 1 && store_.getInt("zongkejidian", 0) == 0;
        for (const Records::Key& k : Records::keys()) fresh = fresh && !store_.hasKey(k.name);
        for (size_t i = 0; i < all.size(); ++i) {
            done_[i] = !fresh;
            save(i);
        }
    }
    decided_ = true;
}

void Hints::attach(Scene& scene) {
    const LuoJi* l = LuoJi::_luoji.get();
    if (!l || keyOf(l->gameObject()) == run_) return;
    run_ = keyOf(l->gameObject());
    if (!decided_) {
        decide();
    } else {
        // A restart erased the save: the hints go back in the same write.
        for (size_t i = 0; i < hints().size(); ++i)
            if (!store_.hasKey(hints()[i].key)) save(i);
    }
    mine_ = Mine{l->jinkuangjinbiZong, l->jinkuanghuifuliang, l->jinkuanghuifuZongtime};
    showing_ = -1;
    wait_ = kFirstWait;
    controls_.clear();
    GameObject* canvas = scene.findIncludingHidden("Canvas");
    if (!canvas) return;
    over_.clear();
    for (const std::string& name : sampleScenePanels())
        if (name != "jinkuangshengjimianban" && name != "chengbaoshengjimianban")
            for (GameObject* o : scene.findAllIncludingHidden(name)) over_.push_back(o);
    if (GameObject* menu = scene.findIncludingHidden(Menu::kPanel)) over_.push_back(menu);
    // Above the canvas in the design, where it covers no control of the game; the screen's
    // layout puts it next to what it points at.
    for (size_t i = 0; i < hints().size(); ++i) {
        const Hint& h = hints()[i];
        Button* b = kit::button(scene, canvas, h.object, {0, 60}, {40, 5.6f}, h.text, "");
        b->color = kHintFace;
        if (Label* text = kit::caption(*b)) {
            text->fontSize = 1.7f;
            text->color = kHintText;
        }
        b->onClick.addListener([this, i] { markDone(i); });
        b->gameObject().setActive(false);
        controls_.push_back(&b->gameObject());
    }
    GameObject* ring = kit::object(scene, canvas, kRing, {0, 60});
    for (const char* edge : ringEdges())
        kit::image(scene, ring, edge, {0, 60}, {1, 1}, kRingColour);
    ring->setActive(false);
    ring_ = ring;
}

void Hints::markDone(size_t hint) {
    if (hint >= done_.size() || done_[hint]) return;
    done_[hint] = true;
    save(hint);
    if (showing_ == static_cast<int>(hint)) {
        if (hint < controls_.size())
            if (GameObject* o = controls_[hint].get()) o->setActive(false);
        if (GameObject* r = ring_.get()) r->setActive(false);
        showing_ = -1;
        wait_ = kNextWait;
    }
}

void Hints::update(Scene& scene, float seconds) {
    const LuoJi* l = LuoJi::_luoji.get();
    if (!l || !decided_ || keyOf(l->gameObject()) != run_) return;
    // Done by doing it: any upgrade of the mine, a look at the tech page, a faster game.
    if (!(Mine{l->jinkuangjinbiZong, l->jinkuanghuifuliang, l->jinkuanghuifuZongtime} == mine_))
        markDone(0);
    const KeJi* k = KeJi::_keji.get();
    if (k && k->kejiyemianwuti && k->kejiyemianwuti->activeInHierarchy()) markDone(1);
    if (scene.engine().clock().timeScale() > 1.0f) markDone(2);

    // One at a time, and only over the running battle in view.
    bool battle = l->isgongji;
    for (const Ref<GameObject>& o : over_) battle = battle && !(o && o->activeInHierarchy());
    auto show = [&](int hint, bool on) {
        if (hint >= 0 && static_cast<size_t>(hint) < controls_.size())
            if (GameObject* o = controls_[static_cast<size_t>(hint)].get()) o->setActive(on);
        if (GameObject* r = ring_.get()) r->setActive(on);
    };
    if (showing_ >= 0 && !battle) {
        show(showing_, false);
        showing_ = -1;
    }
    if (showing_ >= 0 || !battle) return;
    int next = -1;
    for (size_t i = 0; i < done_.size() && next < 0; ++i)
        if (!done_[i]) next = static_cast<int>(i);
    if (next < 0) return;
    wait_ -= seconds;
    if (wait_ > 0) return;
    showing_ = next;
    show(showing_, true);
}

std::string Hints::shown() const {
    return showing_ >= 0 ? hints()[static_cast<size_t>(showing_)].object : "";
}

}  // namespace qm
