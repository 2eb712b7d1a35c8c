/*
 * Keeps an object's name, tag, visibility and components, and tells its scene when the last three
 * change. Visibility is worked out on demand: setActive flips one flag and notifies the scene, and
 * activeInHierarchy walks the parents again once the scene's epoch has moved on.
 */
#include "platform/GameObject.h"

#include <mutex>
#include <set>

#include "platform/Assert.h"
#include "platform/Scene.h"

namespace qm {

GameObject::GameObject(Scene& scene, std::string_view name)
    : scene_(scene),
      id_(ObjectTable::allocate()),
      name_(&internedName(name)),
      tagBit_(untaggedBit()),
      transform_(*this) {}

uint64_t GameObject::untaggedBit() {
    static const uint64_t bit = qm::tagBit("");
    return bit;
}

const std::string& GameObject::internedName(std::string_view name) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> names;  // nodes never move
    std::lock_guard<std::mutex> lock(mutex);
    auto it = names.find(name);
    if (it == names.end()) it = names.emplace(name).first;
    return *it;
}

GameObject::~GameObject() {
    // Cleared by hand so that component destructors run before the id is released.
    components_.clear();
    ObjectTable::release(id_);
}

void GameObject::setTag(std::string tag) {
    if (tag == tag_) return;
    // The old text is kept because the scene is told of the change, with both tags at hand, after
    // the new one is in place.
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    tagBit_ = qm::tagBit(tag_);
    scene_.tagChanged(this, old);
}

void GameObject::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    scene_.visibilityChanged();
}

bool GameObject::activeInHierarchy() const {
    // Asked for every component in every pass; walked up only after a change anywhere.
    uint64_t now = scene_.visibilityEpoch();
    if (activeKnownAt_ == now) return activeKnown_;
    bool active = true;
    // The walk stops at the first hidden object, so one hidden ancestor hides the whole branch
    // below it.
    for (const GameObject* o = this; o && active; o = o->transform_.parent())
        if (!o->active_) active = false;
    activeKnownAt_ = now;
    activeKnown_ = active;
    return active;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    QM_ASSERT(!destroying_, "a component is added to an object that is being destroyed");
    component->owner_ = this;
    Component* raw = component.get();
    // The rules write straight into contacts_, so the object's mask is the union of what its
    // components ask for.
    ContactRules rules(contacts_);
    raw->contactRules(rules);
    components_.push_back(std::move(component));
    scene_.registerComponent(raw);
}

}  // namespace qm
