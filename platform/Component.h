#pragma once

#include <optional>

#include "platform/Callable.h"
#include "platform/ContactRules.h"
#include "platform/Pool.h"

namespace qm {

class Engine;
class GameObject;
class Transform;

// Base of every behaviour. The engine calls Awake when the component's object is made
// (inside Instantiate or the scene load), Start before its first fixed step or Update,
// Update every frame, FixedUpdate every fixed step, and the contact hooks with the other
// object. Hooks of a component whose object is hidden are not called. Components live in
// recycled storage: shells and effects come and go every frame.
class Component : public Pooled {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(GameObject& /*other*/) {}
    virtual void OnTriggerStay(GameObject& /*other*/) {}
    virtual void OnCollisionEnter(GameObject& /*other*/) {}
    virtual void OnDestroy() {}
    // A component whose contact hooks act on something says which partners they act on;
    // read once, when the component joins its object.
    virtual void contactRules(ContactRules& /*rules*/) const {}

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    // The engine that runs this component's scene.
    Engine& engine() const;
    bool started() const { return started_; }

  protected:
    // Frame time in game seconds; inside fixed steps and contact hooks, the fixed step.
    static float deltaTime();
    // Calls fn after the given game seconds, unless this component's object is gone by then.
    void invoke(Callable<void()> fn, float seconds);
    // A timed sequence: step runs now and then again after each wait it returns, in game
    // time, until it returns nothing. It ends early only if this object is destroyed.
    void startSequence(Callable<std::optional<float>()> step);

  private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
};

}  // namespace qm
