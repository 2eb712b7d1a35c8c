#pragma once

#include <cstdint>
#include <optional>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/Ref.h"

namespace qm {

class LuoJi;

// The hero's gun: fires whichever weapons of the school have levels, on one shared timer,
// as timed sequences so a machine-gun burst or an ice-spike volley spreads its shots.
class PlayFashe : public Component {
  public:
    // ---- Fields, in declaration order ----
    float t = 0;
    Prefab zhujizidanwuti;
    Prefab jiqangZidan;
    Ref<GameObject> xuanzhuanwuti;
    Prefab huoyantanwuti;
    Prefab bingzhuiwuti;
    Prefab xiqumolipengzhuangwuti;
    Ref<GameObject> tanke;
    int32_t tankehaizi = 0;

    void Update() override;
    // Starts one firing sequence; it runs on alongside those of earlier frames.
    void Playfashe();

  private:
    // Seconds between the shots of a machine-gun burst at a level.
    static float burstSpacing(int32_t jiqiangdengji);
    // What one sequence keeps across its waits.
    struct Volley {
        int stage = 0;
        int32_t dengji = 0;  // machine-gun shots in this burst
        float n = 0;         // seconds between them
        int32_t i = 0;       // shots fired so far
    };
    std::optional<float> step(Volley& v);
    bool timerDue(const LuoJi& l);
    void copy(const Prefab& prefab);
};

}  // namespace qm
