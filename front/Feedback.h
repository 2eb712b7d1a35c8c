#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "front/GameWatch.h"
#include "platform/Ref.h"

namespace qm {

class GameObject;
class Label;
class LuoJi;
class Scene;

// What the player sees answer a use of the controls, drawn with the scene's own UI elements:
// a short confirmation rising beside a control that bought something (a skill, an upgrade,
// a level, a coin), a pulse of the gold and coin counters when they grow, and a level-up
// marker and take-level button that beat while a level waits. None of it touches a rule.
class Feedback {
  public:
    static constexpr float kNoteSeconds = 0.9f;

    // Answers what the watch saw in the last frame.
    void react(Scene& scene, const std::vector<Happening>& happened);
    // Moves the animations on by real seconds.
    void tick(Scene& scene, float seconds);

    // The confirmation text for one happening, or "" when it gets none.
    static std::string confirmation(const Happening& h);

  private:
    void note(Scene& scene, glm::vec3 top, const std::string& text);
    void pulse(Scene& scene, float seconds);

    struct Note {
        Ref<GameObject> object;
        glm::vec3 from;
        float age = 0;
    };
    std::vector<Note> notes_;
    float goldPulse_ = -1, coinPulse_ = -1;  // seconds into a pulse; < 0 when none
    float beat_ = 0;
    ObjectId run_;  // the controller's object: a reload makes a new one
    glm::vec4 levelButtonColor_{0.0f};
    bool colorKnown_ = false;
};

}  // namespace qm
