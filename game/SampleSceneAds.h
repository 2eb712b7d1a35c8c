#pragma once

namespace qm {

struct SceneBuild;

// The reward controls, the ad controller and, when asked for at start, the advert test
// panel with the sample controller.
void buildAds(SceneBuild& b);

// Whether the scene carries the advert test panel (the --ads-test start).
void setAdsTestPanel(bool enabled);
bool adsTestPanel();

}  // namespace qm
