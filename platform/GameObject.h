#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace qm {

class Scene;

// In recycled storage, like its components and its list of them.
class GameObject : public Pooled {
  public:
    GameObject(Scene& scene, std::string_view name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    ObjectId id() const { return id_; }
    Scene& scene() const { return scene_; }
    const std::string& name() const { return *name_; }
    void setName(std::string_view name) { name_ = &internedName(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    uint64_t tagBit() const { return tagBit_; }
    // What this object's components listen for, gathered from their contact rules.
    const ContactMask& contactMask() const { return contacts_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    // Marked for removal at the end of this frame; until then it still counts as a child.
    bool destroying() const { return destroying_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        attach(std::move(component));
        return raw;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Depth first, this object first; hidden objects are skipped unless asked for.
    template <class T>
    T* getComponentInChildren(bool includeHidden = false) const;
    using ComponentList =
        std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;
    const ComponentList& components() const { return components_; }

  private:
    friend class Scene;
    void attach(std::unique_ptr<Component> component);
    static uint64_t untaggedBit();
    // Names come from a small fixed set (the templates' and the scene's), so each is kept
    // once for the whole process and objects point at it: making one copies no text.
    static const std::string& internedName(std::string_view name);

    Scene& scene_;
    ObjectId id_;
    const std::string* name_;
    std::string tag_;
    uint64_t tagBit_;
    ContactMask contacts_;
    bool active_ = true;
    bool destroying_ = false;
    bool doomed_ = false;         // collected by the end-of-frame sweep now running
    bool losesChildren_ = false;  // a parent staying while some of its children go
    // activeInHierarchy() as last worked out, good while the scene's shown-or-hidden state
    // has not changed since (any object shown, hidden or moved to another parent).
    mutable uint64_t activeKnownAt_ = 0;
    mutable bool activeKnown_ = false;
    Transform transform_;
    ComponentList components_;
};

template <class T>
T* GameObject::getComponentInChildren(bool includeHidden) const {
    if (!includeHidden && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (GameObject* child : transform_.children())
        if (auto* t = child->getComponentInChildren<T>(includeHidden)) return t;
    return nullptr;
}

template <class T>
Ref<T>::Ref(T* target) {
    if (!target) return;
    ptr_ = target;
    if constexpr (std::is_base_of_v<GameObject, T>)
        id_ = target->id();
    else
        id_ = target->gameObject().id();
}

}  // namespace qm
