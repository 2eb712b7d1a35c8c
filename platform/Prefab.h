#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qm {

class GameObject;
class Scene;

// A template: a named factory that builds a fresh object tree at its own local pose and
// wires the tree's inner references. Copies are made with Scene::instantiate.
class Prefab {
  public:
    using Builder = std::function<GameObject*(Scene&)>;

    Prefab() = default;
    Prefab(std::string name, Builder builder)
        : def_(std::make_shared<Def>(Def{std::move(name), std::move(builder)})) {}

    explicit operator bool() const { return def_ != nullptr; }
    const std::string& name() const;
    GameObject* build(Scene& scene) const { return def_ ? def_->builder(scene) : nullptr; }

  private:
    struct Def {
        std::string name;
        Builder builder;
    };
    std::shared_ptr<const Def> def_;
};

}  // namespace qm
