#pragma once

#include <cstdint>

#include "core/WorldBar.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Sprite.h"

namespace qm {

class LuoJi;

// One hero unit: paces between the four patrol points, keeps its own hit points and mana
// against the shared stats of the controller, regenerates, takes the companion's pulses,
// soaks up enemy fire by the rules of its school and dies at zero hit points.
class Player : public Component {
  public:
    static Ref<Player> _player;
    static Player* Player11();

    // ---- Fields, in declaration order ----
    Ref<Sprite> faxian;
    float t = 0;
    float speed = 0;
    float suijiSpeed = 0;
    float huixuetime = 0;
    Ref<WorldBar> xuetiao;
    Ref<WorldBar> motiao;
    Ref<GameObject> didian1;
    Ref<GameObject> didian2;
    Ref<GameObject> didian3;
    Ref<GameObject> didian4;
    int64_t zongxue = 0;
    int64_t xianxue = 0;
    int64_t zongmoli = 0;
    int64_t xianyoumoli = 0;
    int32_t panduandidian = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(GameObject& other) override;
    void OnTriggerEnter(GameObject& other) override;
    void contactRules(ContactRules& rules) const override {
        rules.collisionEnter({"zhuanxiangdian", "zhuanxiangdian1", "Xiqumoliwuti"})
            .triggerEnter({"zidan", "bosszidan"});
    }

    void PlayYidongluoji();
    void PlayerYidong(GameObject* difang);
    void PlayerXueliang();
    void PlayerHuixue();
    void FujiHuifu();

  private:
    void takeHit(LuoJi& l, int64_t damage, bool fromBoss);
};

}  // namespace qm
