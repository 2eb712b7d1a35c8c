#pragma once

#include <glm/glm.hpp>

namespace qm {

class GameObject;
class Scene;

// How units are drawn beyond what the scene builder can know when it makes them: the
// companion wears the picture of the one chosen (the choice comes later), and a second hero
// that walks where the first does is drawn beside it rather than on it. Only looks: the
// rules' positions stay as they are.
class UnitLooks {
  public:
    // How far the second hero is drawn from where it stands, at most (world units, up): past
    // the first one's bars, which sit over its hull.
    static constexpr float kBeside = 5.8f;

    // Sets the looks for the scene as it stands now (after a frame, before a picture).
    static void dress(Scene& scene);
    // The second hero's drawing shift for its position against the first's: full when they
    // stand on one spot, none once they are apart by more than a hull's width.
    static glm::vec2 besideShift(glm::vec3 first, glm::vec3 second);
};

}  // namespace qm
