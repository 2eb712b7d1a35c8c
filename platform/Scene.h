#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/GameObject.h"
#include "platform/Prefab.h"

namespace qm {

class Engine;

// Owns every object of one loaded scene. Look-ups skip hidden objects unless they say
// otherwise; "first" always means first created.
class Scene {
  public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return engine_; }

    // A new empty object; its components get Awake when the scene load or the
    // instantiate that made it finishes (or at the start of the next frame).
    GameObject* createObject(std::string_view name, GameObject* parent = nullptr);

    // A copy of the template at a world pose; with a parent it becomes a child keeping
    // that world pose. Every Awake of the copy has run when this returns.
    GameObject* instantiate(const Prefab& prefab, const glm::vec3& position,
                            const glm::quat& rotation, GameObject* parent = nullptr);
    // A copy under the parent at the template's own pose relative to it.
    GameObject* instantiate(const Prefab& prefab, GameObject* parent);

    // Removal at the end of the frame, or after that many seconds of game time.
    void destroy(GameObject* object);
    void destroy(GameObject* object, float seconds);

    GameObject* find(std::string_view name) const;
    GameObject* findIncludingHidden(std::string_view name) const;
    std::vector<GameObject*> findAllIncludingHidden(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findComponent(bool includeHidden = false) const;
    template <class T>
    std::vector<T*> findComponents(bool includeHidden = false) const;

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    // Root objects in creation order; with their children in order this is drawing order.
    std::vector<GameObject*> roots() const;
    size_t objectCount() const { return objects_.size(); }

    // True while the engine walks this scene's components (hooks are running).
    bool busy() const { return busy_ > 0; }

    // Grows whenever an object is shown, hidden or moved under another parent, so what is
    // shown can be worked out once per change instead of once per look.
    uint64_t visibilityEpoch() const { return visibility_; }
    void visibilityChanged() { ++visibility_; }

  private:
    friend class GameObject;
    friend class Engine;
    friend class Physics;

    // Frame machinery, driven by the engine.
    void awakePending();
    void startPending();
    void fixedUpdateAll();
    void updateAll();
    void removeDestroyed();

    // Marks the scene busy for as long as it lives.
    struct Busy {
        explicit Busy(Scene& s) : scene(s) { ++scene.busy_; }
        ~Busy() { --scene.busy_; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        Scene& scene;
    };

    void awakeTree(GameObject* root);
    void markDestroying(GameObject* object);
    void tagChanged(GameObject* object, const std::string& oldTag);
    void registerComponent(Component* component) {
        components_.push_back(component);
        waitingToStart_.push_back(component);
    }
    template <class Fn>
    void forRunnable(Fn fn);

    Engine& engine_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;      // creation order
    std::vector<Component*> waitingToStart_;  // creation order, not started yet
    std::vector<GameObject*> pendingDestroy_;
    std::vector<GameObject*> destroyRoots_;  // reused by every end-of-frame sweep
    std::vector<GameObject*> doomed_;
    std::vector<GameObject*> sweptParents_;  // surviving parents of objects going this sweep
    std::vector<std::vector<GameObject*>*> sweptTags_;  // tag lists that lose members
    std::vector<GameObject*> awakeStack_;               // the trees whose Awake is running
    std::unordered_map<std::string, std::vector<GameObject*>> byTag_;
    bool tearingDown_ = false;
    int busy_ = 0;
    uint64_t visibility_ = 1;
};

template <class T>
T* Scene::findComponent(bool includeHidden) const {
    for (Component* c : components_) {
        auto* t = dynamic_cast<T*>(c);
        if (t && (includeHidden || t->gameObject().activeInHierarchy())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::findComponents(bool includeHidden) const {
    std::vector<T*> out;
    for (Component* c : components_) {
        auto* t = dynamic_cast<T*>(c);
        if (t && (includeHidden || t->gameObject().activeInHierarchy())) out.push_back(t);
    }
    return out;
}

}  // namespace qm
