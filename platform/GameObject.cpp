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
    components_.clear();
    ObjectTable::release(id_);
}

void GameObject::setTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    tagBit_ = qm::tagBit(tag_);
    scene_.tagChanged(this, old);
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->transform_.parent())
        if (!o->active_) return false;
    return true;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    QM_ASSERT(!destroying_, "a component is added to an object that is being destroyed");
    component->owner_ = this;
    Component* raw = component.get();
    ContactRules rules(contacts_);
    raw->contactRules(rules);
    components_.push_back(std::move(component));
    scene_.registerComponent(raw);
}

}  // namespace qm
