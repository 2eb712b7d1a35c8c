/*
 * Owns the scene and drives it frame by frame, with the clock deciding how many fixed steps run.
 * Direct and requested loads both end in doLoad, which takes the old scene down before it builds
 * the new one. The constructor publishes the engine through a process-wide pointer that components
 * read, so an engine has to exist before a scene does.
 */
#include "platform/Engine.h"

#include <chrono>

#include "platform/Assert.h"

namespace qm {

namespace {
Engine* currentEngine = nullptr;
}

Engine::Engine(Store& store, Random& random, Log& log) : store_(store), random_(random), log_(log) {
    QM_ASSERT(currentEngine == nullptr, "only one engine runs at a time");
    currentEngine = this;
}

Engine::~Engine() {
    // The scene goes while physics_ still stands, because collider destructors remove themselves
    // from it.
    scene_.reset();
    physics_.clear();
    if (currentEngine == this) currentEngine = nullptr;
}

Engine& Engine::current() {
    QM_ASSERT(currentEngine != nullptr, "Engine::current() is asked for while no engine runs");
    return *currentEngine;
}
bool Engine::hasCurrent() {
    return currentEngine != nullptr;
}

void Engine::registerScene(const std::string& name, SceneBuilder builder) {
    builders_[name] = std::move(builder);
}

void Engine::loadScene(const std::string& name) {
    QM_ASSERT(!scene_ || !scene_->busy(),
              "the scene is replaced while its components run: use requestScene");
    pendingLoad_.clear();
    doLoad(name);
}

bool Engine::applyPendingLoad() {
    if (pendingLoad_.empty()) return false;
    // The name is taken out before loading, so a scene requested during the build stays pending
    // for the next call.
    std::string name;
    name.swap(pendingLoad_);
    doLoad(name);
    return true;
}

void Engine::doLoad(const std::string& name) {
    auto it = builders_.find(name);
    // An unknown name leaves the present scene running.
    if (it == builders_.end()) {
        log_.error("no scene named \"" + name + "\"");
        return;
    }
    scene_.reset();
    scheduler_.clear();
    physics_.clear();
    scene_ = std::make_unique<Scene>(*this, name);
    it->second(*scene_);
    scene_->awakePending();
    if (loaded_) {
        loaded_(*scene_);
        // The callback may have added objects, which need waking too.
        scene_->awakePending();
    }
}

void Engine::frame(double realSeconds) {
    inFrame_ = true;
    clock_.beginFrame(realSeconds);
    if (scene_) {
        Scene& s = *scene_;
        s.startPending();
        // With 0.05 s gathered and steps of 0.02 s, this runs twice and leaves 0.01 s for the next
        // frame.
        while (clock_.beginFixedStep()) {
            s.fixedUpdateAll();
            {
                Scene::Busy busy(s);
                physics_.step();
            }
            clock_.endFixedStep();
            s.startPending();
        }
        s.updateAll();
        scheduler_.runDue(clock_.time());
    }
    mainThread_.drain();
    if (scene_) {
        auto began = std::chrono::steady_clock::now();
        scene_->removeDestroyed();
        sweepSeconds_ +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    applyPendingLoad();
    store_.endFrame();
    inFrame_ = false;
}

}  // namespace qm
