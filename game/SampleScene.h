#pragma once

#include <string>
#include <vector>

namespace qm {

class Engine;
class GameObject;
class KeJi;
class LuoJi;
class Scene;

// The game's single scene, built in code. The restart rebuilds it. The rule folders all
// point at core (the controller); the scene builder alone points back at every one of them,
// because it is where their components are put together.
constexpr const char* kSampleScene = "SampleScene";
void registerSampleScene(Engine& engine);
void buildSampleScene(Scene& scene);

// The panels and screens the game shows and hides, by object name.
const std::vector<std::string>& sampleScenePanels();

// What the area builders share while the scene is put together. Components get their
// Awake only after every builder has run, so fields can be wired in any order.
struct SceneBuild {
    Scene& scene;
    LuoJi& luoji;
    KeJi& keji;
    GameObject& canvas;  // root of every UI element
};

void buildField(SceneBuild& b);    // background and the field's fixed objects
void buildEnemies(SceneBuild& b);  // enemy base, boss anchor, tank and boss templates
void buildHeroes(SceneBuild& b);   // hero spawn point, hero template, patrol points
void buildPanels(SceneBuild& b);   // heads-up band, screens and panels, the pop-up
void buildEconomy(SceneBuild& b);  // mine, castle, carts, upgrade panels, tech page
void buildLabels(SceneBuild& b);   // the heads-up labels
void buildScenery(SceneBuild& b);  // trees scattered over the battle
void buildSkills(SceneBuild& b);   // skill cards, offer controls, levelling and agility

}  // namespace qm
