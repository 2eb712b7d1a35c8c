#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

namespace qm {

// One floating message: rises at 5 units a second and is gone 1.5 s after its first frame. Its
// text's buffer goes on to the next short-lived label.
class Xinxi : public Component {
  public:
    static Ref<Xinxi> _xinxi;
    static Xinxi* Xinxix11();

    Ref<Label> tex;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Neirong(const std::string& x);
    void Neirong1(const std::string& y);
};

}  // namespace qm
