#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Store.h"
#include "platform/Ui.h"

namespace qm {

// The tech tree: tech points and the eight permanent techs, kept across restarts.
class KeJi : public Component {
  public:
    static Ref<KeJi> _keji;
    static KeJi* KeJi11();

    // ---- Fields, in declaration order ----
    int32_t zongkejidian = 0;
    int32_t xianyoukejidian = 0;
    Ref<GameObject> kejiyemianwuti;
    int32_t iszidongmaiguai = 0;
    float tishitime = 0;
    int32_t isgoumaiwuqi = 0;
    int32_t kejijinbi = 0;
    int32_t kejijinbidengji = 0;
    int32_t kejizongxue = 0;
    int32_t kejizongxuedengji = 0;
    int32_t kejizongmo = 0;
    int32_t kejizongmodengji = 0;
    float kejihuixue = 0;
    int32_t kejihuixuedengji = 0;
    float kejihuimo = 0;
    int32_t kejihuimodengji = 0;
    int32_t kejiguoguanjinbi = 0;
    int32_t kejiguoguanjinbidengji = 0;
    Ref<Label> zongkejitxt;
    Ref<Label> keji01, fuji01, keji02, fuji02, keji03, fuji03, keji04, fuji04, keji05, fuji05,
        keji06;
    Ref<GameObject> keyigoumaiwuqiwuti;
    Ref<Label> keji08txt;

    void Awake() override;
    void Start() override;
    void Update() override;

    void Baocun();
    void Wenben();
    void Xianshigoumaiwuqi();
    void ShengjiKeji01();
    void ShengjiKeji02();
    void ShengjiKeji03();
    void ShengjiKeji04();
    void ShengjiKeji05();
    void ShengjiKeji06();
    void ShengjiKeji07();
    void ShengjiKeji08();
    void Chongzhi();
    void KejiYemian();

    // The six values follow the levels.
    void recomputeValues();
    // Automatic hero buying is owned and due: 2.5 s after creation, the game running, fewer
    // than two heroes and the coins for one.
    bool heroPurchaseDue() const;

    // As the controller's table: the field, its default and what the rules can make of it.
    struct Key {
        const char* name;
        int32_t KeJi::*field;
        int32_t fallback;
        int32_t least, most;
    };
    // In the order the tech save routine writes them.
    static const std::vector<Key>& keys();
    // Writes one tech field to its key; the name must be in keys().
    void saveKey(const char* name);
    struct LabelField {
        const char* name;
        Ref<Label> KeJi::*field;
    };
    static const std::vector<LabelField>& labelFields();

  private:
    // Reads the points, levels and weapon switch (before the first frame, or earlier when a
    // save needs them).
    void loadLevels();
    void loadKey(const char* name);
    bool levelsLoaded_ = false;
    bool pageOpen_ = false;   // the page's state when the scene has no page object
    bool pauseFound_ = true;  // the pause flag as the page found it when it opened
};

}  // namespace qm
