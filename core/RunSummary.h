#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

namespace qm {

class KeJi;
class LuoJi;

// What the end of a run says beside the rules' own words on the death and run-cleared
// panels: how far the run came, how long it took, the tech points and bosses it won, and a
// hint of what to build up next time. It only reads the record, while its panel is up.
class RunSummary : public Component {
  public:
    Ref<Label> summary, hint;

    void Start() override { Update(); }
    void Update() override;

    static std::string summaryText(const LuoJi& l);
    static std::string hintText(const LuoJi& l, const KeJi* k);
};

}  // namespace qm
