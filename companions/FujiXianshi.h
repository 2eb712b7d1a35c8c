#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

namespace qm {

// One companion announcement: rises at 2 units a second and is gone 2 s after its first frame.
class FujiXianshi : public Component {
  public:
    static Ref<FujiXianshi> _fujixianshi;
    static FujiXianshi* Kouxuex();

    float speed = 0;
    Ref<Label> fujixianshitxt;

    void Awake() override;
    void Start() override;
    void Update() override;
    // Its text's buffer goes to the next pop-up.
    void OnDestroy() override;
    void FujiTanchuang(const std::string& fujitxt);
};

}  // namespace qm
