#pragma once

#include <string>
#include <string_view>

#include "core/Xinxi.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/Ref.h"

namespace qm {

// The message pop-up: every refusal, purchase and reward answers through it.
class TanchuXinXi : public Component {
  public:
    static Ref<TanchuXinXi> _tanchuangxinxi;
    static TanchuXinXi* TanchuXinXi11();
    // What callers use: shows the text when the scene has a pop-up, else does nothing.
    static void show(std::string_view text);

    Ref<GameObject> shuaxin;
    Prefab xinxx;
    Ref<Xinxi> xi;

    void Awake() override;
    void Start() override;
    void Tanchuang(const std::string& x) { say(x); }
    void say(std::string_view x);
};

}  // namespace qm
