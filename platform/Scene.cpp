#include "platform/Scene.h"

#include <algorithm>

#include "platform/Assert.h"
#include "platform/Engine.h"

namespace qm {

namespace {
void collect(GameObject* root, std::vector<GameObject*>& out) {
    out.push_back(root);
    for (GameObject* c : root->transform().children()) collect(c, out);
}
constexpr size_t kTagRoom = 1024;

}  // namespace

Scene::Scene(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {
    // Room for a crowded stage from the start, so its peaks do not grow the lists mid-play.
    objects_.reserve(4096);
    components_.reserve(8192);
    waitingToStart_.reserve(512);
    for (auto* list : {&pendingDestroy_, &destroyRoots_, &doomed_, &sweptParents_})
        list->reserve(512);
}

Scene::~Scene() {
    QM_ASSERT(busy_ == 0, "a scene is not torn down while its components are being run");
    tearingDown_ = true;
    components_.clear();
    objects_.clear();
}

GameObject* Scene::createObject(std::string_view name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, name));
    GameObject* o = objects_.back().get();
    if (parent) o->transform().setParent(parent, false);
    return o;
}

GameObject* Scene::instantiate(const Prefab& prefab, const glm::vec3& position,
                               const glm::quat& rotation, GameObject* parent) {
    GameObject* o = prefab.build(*this);
    if (!o) {
        engine_.log().error("cannot copy an empty template");
        return nullptr;
    }
    o->transform().setPosition(position);
    o->transform().setRotation(rotation);
    if (parent) o->transform().setParent(parent, true);
    awakeTree(o);
    return o;
}

GameObject* Scene::instantiate(const Prefab& prefab, GameObject* parent) {
    GameObject* o = prefab.build(*this);
    if (!o) {
        engine_.log().error("cannot copy an empty template");
        return nullptr;
    }
    if (parent) o->transform().setParent(parent, false);
    awakeTree(o);
    return o;
}

void Scene::awakeTree(GameObject* root) {
    // One buffer for every copy: an Awake that makes another copy stacks that tree above
    // this one and takes it off again, so this one's part is read by index.
    size_t begin = awakeStack_.size();
    collect(root, awakeStack_);
    size_t end = awakeStack_.size();
    for (size_t k = begin; k < end; ++k) {
        GameObject* o = awakeStack_[k];
        for (size_t i = 0; i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (c->awoken_) continue;
            c->awoken_ = true;
            c->Awake();
        }
    }
    awakeStack_.resize(begin);
}

void Scene::awakePending() {
    Busy busy(*this);
    for (size_t i = 0; i < waitingToStart_.size(); ++i) {
        Component* c = waitingToStart_[i];
        if (c->awoken_) continue;
        c->awoken_ = true;
        c->Awake();
    }
}

void Scene::startPending() {
    // Only components that have not started are looked at; hidden ones keep waiting, and
    // those made by a Start here are started in the same pass.
    Busy busy(*this);
    size_t keep = 0;
    for (size_t i = 0; i < waitingToStart_.size(); ++i) {
        Component* c = waitingToStart_[i];
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        if (!c->started_ && c->gameObject().activeInHierarchy()) {
            c->started_ = true;
            c->Start();
        }
        if (!c->started_) waitingToStart_[keep++] = c;
    }
    waitingToStart_.resize(keep);
}

template <class Fn>
void Scene::forRunnable(Fn fn) {
    // Components made during this pass wait for their Start.
    Busy busy(*this);
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c->started_ && c->gameObject().activeInHierarchy()) fn(c);
    }
}

void Scene::fixedUpdateAll() {
    forRunnable([](Component* c) { c->FixedUpdate(); });
}

void Scene::updateAll() {
    forRunnable([](Component* c) { c->Update(); });
}

void Scene::destroy(GameObject* object) {
    if (!object || object->destroying_) return;
    markDestroying(object);
    pendingDestroy_.push_back(object);
}

void Scene::markDestroying(GameObject* object) {
    object->destroying_ = true;
    for (GameObject* c : object->transform().children()) markDestroying(c);
}

void Scene::destroy(GameObject* object, float seconds) {
    if (!object) return;
    engine_.scheduler().invoke(
        object->id(), [this, object] { destroy(object); }, engine_.clock().time(), seconds);
}

void Scene::removeDestroyed() {
    QM_ASSERT(busy_ == 0, "objects are removed only between the passes over the scene");
    while (!pendingDestroy_.empty()) {
        // Two buffers handed back and forth, so a frame's sweep allocates nothing.
        destroyRoots_.clear();
        destroyRoots_.swap(pendingDestroy_);
        doomed_.clear();
        for (GameObject* r : destroyRoots_) {
            // A root whose ancestor is also going is handled with that ancestor.
            bool underDoomedParent = false;
            for (GameObject* p = r->transform().parent(); p; p = p->transform().parent())
                if (p->destroying_) underDoomedParent = true;
            if (!underDoomedParent) collect(r, doomed_);
        }
        // Marked by flag, so the sweeps below test each object and component once.
        for (GameObject* o : doomed_) o->doomed_ = true;
        {
            Busy busy(*this);
            for (size_t k = 0; k < doomed_.size(); ++k) {
                GameObject* o = doomed_[k];
                for (size_t i = 0; i < o->components().size(); ++i) o->components()[i]->OnDestroy();
            }
        }
        // Each list that loses members is compacted once, in order, so a sweep costs what
        // the lists hold, not that times the objects going.
        sweptParents_.clear();
        sweptTags_.clear();
        for (GameObject* o : doomed_) {
            GameObject* parent = o->transform().parent();
            if (parent && !parent->doomed_ && !parent->losesChildren_) {
                parent->losesChildren_ = true;
                sweptParents_.push_back(parent);
            }
            if (!o->tag().empty()) {
                auto it = byTag_.find(o->tag());
                if (it != byTag_.end() && std::find(sweptTags_.begin(), sweptTags_.end(),
                                                    &it->second) == sweptTags_.end())
                    sweptTags_.push_back(&it->second);
            }
        }
        auto doomed = [](const GameObject* o) { return o->doomed_; };
        for (GameObject* parent : sweptParents_) {
            auto& children = parent->transform().children_;
            children.erase(std::remove_if(children.begin(), children.end(), doomed),
                           children.end());
            parent->losesChildren_ = false;
        }
        for (std::vector<GameObject*>* list : sweptTags_)
            list->erase(std::remove_if(list->begin(), list->end(), doomed), list->end());
        auto gone = [](Component* c) { return c->gameObject().doomed_; };
        components_.erase(std::remove_if(components_.begin(), components_.end(), gone),
                          components_.end());
        waitingToStart_.erase(std::remove_if(waitingToStart_.begin(), waitingToStart_.end(), gone),
                              waitingToStart_.end());
        objects_.erase(
            std::remove_if(objects_.begin(), objects_.end(),
                           [](const std::unique_ptr<GameObject>& o) { return o->doomed_; }),
            objects_.end());
    }
}

void Scene::tagChanged(GameObject* object, const std::string& oldTag) {
    if (tearingDown_) return;
    if (!oldTag.empty()) {
        auto& list = byTag_[oldTag];
        list.erase(std::remove(list.begin(), list.end(), object), list.end());
    }
    if (object->tag().empty()) return;
    auto& list = byTag_[object->tag()];
    // A tag's list starts with room for a crowd of its kind (a stage's shells, its tanks).
    if (list.capacity() == 0) list.reserve(kTagRoom);
    // Kept in creation order (generations only grow), so "first" is the oldest.
    auto at = std::upper_bound(list.begin(), list.end(), object, [](GameObject* a, GameObject* b) {
        return a->id().generation < b->id().generation;
    });
    list.insert(at, object);
}

GameObject* Scene::find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->name() == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Scene::findIncludingHidden(std::string_view name) const {
    for (auto& o : objects_)
        if (o->name() == name) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::findAllIncludingHidden(std::string_view name) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o->name() == name) out.push_back(o.get());
    return out;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy()) return o;
    return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return out;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy()) out.push_back(o);
    return out;
}

std::vector<GameObject*> Scene::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->transform().parent()) out.push_back(o.get());
    return out;
}

}  // namespace qm
