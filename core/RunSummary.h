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
    // Set by whoever keeps the player's records (the window's front end): this run reached
    // the best stage yet, or cleared stage 100 the fastest yet. Each is marked on its line.
    bool newBestStage = false;
    bool newFastest = false;
    // The play time the run ended at: the clock of play runs on under the panel, the summary
    // does not. Taken when the panel first shows, unless the records' keeper noted it first.
    float endTime = -1;

    void Start() override;
    void Update() override;

    static std::string summaryText(const LuoJi& l, float playSeconds, bool newBestStage = false,
                                   bool newFastest = false);
    static std::string hintText(const LuoJi& l, const KeJi* k);
    // Play time as a clock shows it: hours, then minutes and seconds of two digits (0:07:05).
    static std::string playTime(float seconds);
};

}  // namespace qm
