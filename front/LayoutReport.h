#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "render/Renderer.h"
#include "render/ScreenLayout.h"

namespace qm {

class Scene;

// What a drawn frame shows, in the screen's units, for tools and tests: the screen, the views
// of the world, every control a tap reaches (its name, caption and tap rect) and every text
// a player can see (its name, words, font size and box), and how much of the screen the
// game's picture covers.
nlohmann::json layoutReport(const Scene& scene, const ScreenLayout& layout,
                            const std::vector<Renderer::Drawn>& drawn);

}  // namespace qm
