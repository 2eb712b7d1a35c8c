#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

namespace qm {

// A floating number over a tank: how much its hit points changed, red for a loss and green
// for a gain. It rises at 3 units a second and is gone 1 s after its first frame.
class KouxueXianshi : public Component {
  public:
    static Ref<KouxueXianshi> _kouxuexianshi;
    static KouxueXianshi* Kouxuex();

    float speed = 0;
    Ref<Label> kouxuetanchuangtxt;

    void Awake() override;
    void Start() override;
    void Update() override;
    // Its text's buffer goes to the next number.
    void OnDestroy() override;
    void KouxueTanchuang(int32_t kouxueliang);
};

}  // namespace qm
