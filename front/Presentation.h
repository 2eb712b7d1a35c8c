#pragma once

#include "front/Feedback.h"
#include "front/GameWatch.h"
#include "front/Sound.h"

namespace qm {

class Scene;

// The front end's look at each frame: what happened, its sounds and its feedback on screen.
class Presentation {
  public:
    explicit Presentation(Sound* sound = nullptr) : sound_(sound) {}
    // After a frame of the given real length.
    void afterFrame(Scene* scene, float seconds);
    // The sound a happening makes (Effect::Count for none) and how loud.
    static Effect soundOf(const Happening& h, float& gain);

  private:
    Sound* sound_;
    GameWatch watch_;
    Feedback feedback_;
};

}  // namespace qm
