/*
 * Answers purchases and gains with short animations on the scene's UI. react takes the frame's
 * happenings, restarts the counter pulses and spawns notes; tick raises, fades and destroys the
 * notes and then calls pulse, which scales the counters and the level-up marker and tints the
 * button. A pulse timer of -1 means idle. When the controller's object changes, tick forgets the
 * notes and pulses of the previous one.
 */
#include "front/Feedback.h"

#include <algorithm>
#include <cmath>

#include "core/LuoJi.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"

namespace qm {

namespace {

using Kind = Happening::Kind;

constexpr float kPulseSeconds = 0.35f;
constexpr float kRise = 2.6f;  // world units over a note's life
constexpr float kNoteLine = 1.7f;
const glm::vec4 kNoteText{0.85f, 1.0f, 0.75f, 1.0f};
const glm::vec4 kNoteEdge{0.42f, 0.75f, 0.31f, 1.0f};
const glm::vec4 kNotePlate{0.08f, 0.14f, 0.08f, 1.0f};
const glm::vec4 kLevelReady{0.85f, 0.62f, 0.10f, 1.0f};

constexpr float kPi = 3.14159265358979f;

// Recurses because a note's root draws nothing itself; its plates and words are children.
void setAlpha(GameObject& o, float alpha) {
    for (auto& c : o.components()) {
        if (auto* s = dynamic_cast<Sprite*>(c.get())) s->color.a = alpha;
        if (auto* l = dynamic_cast<Label*>(c.get())) l->color.a = alpha;
    }
    for (GameObject* child : o.transform().children()) setAlpha(*child, alpha);
}

}  // namespace

std::string Feedback::confirmation(const Happening& h) {
    switch (h.kind) {
        case Kind::SkillPick:
            return h.what + " +1";
        case Kind::Upgrade:
            return "已升级";
        case Kind::BoughtLevel:
            return "已购买等级";
        case Kind::CoinBought:
            return "游戏币 +1";
        default:
            return "";
    }
}

void Feedback::react(Scene& scene, const std::vector<Happening>& happened) {
    for (const Happening& h : happened) {
        // Setting 0 also restarts a pulse that is still running.
        if (h.kind == Kind::Gold) goldPulse_ = 0;
        if (h.kind == Kind::Coins) coinPulse_ = 0;
        std::string text = confirmation(h);
        // A happening that names no control gets no note, even when it has a text.
        if (!text.empty() && !h.control.empty()) note(scene, h.where, text);
    }
}

void Feedback::note(Scene& scene, glm::vec3 top, const std::string& text) {
    GameObject* canvas = scene.findIncludingHidden("Canvas");
    if (!canvas) return;
    // Over the control, inside the screen.
    glm::vec3 from(std::clamp(top.x, -20.0f, 20.0f), std::min(top.y + 1.4f, 44.0f), 0);

    GameObject* root = scene.createObject("queren", canvas);
    root->transform().setPosition(from);
    // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
    // skipped, so the nine bytes of "已升级" count as 3.
    auto chars = static_cast<float>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
    // Three characters need 3 * 1.7 * 0.8 + 2 = 6.08, just over the minimum width of 6.
    glm::vec2 plate(std::max(6.0f, chars * kNoteLine * 0.8f + 2.0f), kNoteLine + 1.0f);
    for (auto [name, size, color] :
         {std::tuple{"querenbian", plate, kNoteEdge},
          std::tuple{"querendi", plate - glm::vec2(0.35f), kNotePlate}}) {
        GameObject* o = scene.createObject(name, root);
        o->transform().setPosition(from);
        auto* s = o->addComponent<Sprite>();
        s->shape = Sprite::Shape::RoundRect;
        s->size = size;
        s->color = color;
    }
    GameObject* t = scene.createObject("querenwenzi", root);
    t->transform().setPosition(from);
    auto* label = t->addComponent<Label>();
    label->size = plate;
    label->fontSize = kNoteLine;
    label->color = kNoteText;
    label->text = text;
    notes_.push_back(Note{root, from, 0});
}

void Feedback::tick(Scene& scene, float seconds) {
    LuoJi* run = LuoJi::_luoji.get();
    if (!run) return;
    ObjectId id = run->gameObject().id();
    if (id != run_) {
        run_ = id;
        notes_.clear();
        // The button is looked at afresh too, so its resting colour is not carried over from the
        // previous run.
        colorKnown_ = false;
        goldPulse_ = coinPulse_ = -1;
    }
    for (Note& n : notes_) {
        n.age += seconds;
        GameObject* o = n.object.get();
        // A note whose object is already gone has still aged, so the erase below removes its entry
        // in time.
        if (!o) continue;
        float x = std::min(1.0f, n.age / kNoteSeconds);
        // The rise slows towards the end: half way through its life a note has already climbed
        // 0.75 * 2.6 = 1.95 units.
        o->transform().setPosition(n.from + glm::vec3(0, kRise * (1 - (1 - x) * (1 - x)), 0));
        // Opaque for the first 60% of its life, then a straight fade: at x = 0.8 alpha is 0.5.
        setAlpha(*o, x < 0.6f ? 1.0f : 1.0f - (x - 0.6f) / 0.4f);
        // The erase below tests the same limit, so object and entry go in the same tick.
        if (n.age >= kNoteSeconds) scene.destroy(o);
    }
    notes_.erase(std::remove_if(notes_.begin(), notes_.end(),
                                [](const Note& n) { return n.age >= kNoteSeconds; }),
                 notes_.end());
    pulse(scene, seconds);
}

void Feedback::pulse(Scene& scene, float seconds) {
    LuoJi* l = LuoJi::_luoji.get();
    if (!l) return;
    for (auto [timer, label] :
         {std::pair{&goldPulse_, l->jinbitxt.get()}, std::pair{&coinPulse_, l->youxibitxt.get()}}) {
        if (!label) continue;
        // Writing 1 when no pulse runs also returns the counter to its size after the last step.
        // During a pulse, half a sine wave peaks at 1.22 after 0.175 s.
        float scale = 1.0f;
        if (*timer >= 0) {
            *timer += seconds;
            if (*timer >= kPulseSeconds)
                *timer = -1;
            else
                scale = 1.0f + 0.22f * std::sin(kPi * *timer / kPulseSeconds);
        }
        label->transform().localScale = glm::vec3(scale, scale, 1);
    }

    // A waiting level beats, and the button that takes it glows.
    beat_ += seconds;
    GameObject* marker = l->shengjianniushanshuo.get();
    // The marker being visible, parents included, is the sign that a level waits.
    bool ready = marker && marker->activeInHierarchy();
    if (marker) {
        // The absolute value turns each half wave into a beat: 1.6 a second, up to 1.35 times the
        // size.
        float s = ready ? 1.0f + 0.35f * std::abs(std::sin(kPi * 1.6f * beat_)) : 1.0f;
        marker->transform().localScale = glm::vec3(s, s, 1);
    }
    if (GameObject* take = scene.findIncludingHidden("JingYan"))
        if (auto* button = take->getComponent<Button>()) {
            // The colour has to be saved before the first tint; read later, it could be a glow,
            // and the button would never return to its own.
            if (!colorKnown_) {
                levelButtonColor_ = button->color;
                colorKnown_ = true;
            }
            float glow = 0.75f + 0.25f * std::abs(std::sin(kPi * 1.6f * beat_));
            button->color =
                ready ? glm::vec4(glm::vec3(kLevelReady) * glow, 1.0f) : levelButtonColor_;
        }
}

}  // namespace qm
