#include "platform/GameObject.h"

#include "platform/Scene.h"

namespace qm {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(scene), id_(ObjectTable::allocate()), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
    components_.clear();
    ObjectTable::release(id_);
}

void GameObject::setTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    scene_.tagChanged(this, old);
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->transform_.parent())
        if (!o->active_) return false;
    return true;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    scene_.registerComponent(raw);
}

}  // namespace qm
