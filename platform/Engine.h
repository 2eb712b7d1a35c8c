#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Scheduler.h"
#include "platform/Store.h"

namespace qm {

// The running game: clock, scheduler, overlaps, the loaded scene and the services the
// rules use. One exists at a time; components reach it through current().
//
// One frame: Start of new components, the fixed steps due (each: FixedUpdate of all, then
// overlap events), Update of all, due delayed calls and sequences, work posted from other
// threads, end-of-frame destruction, a pending scene load, and the store's frame batch.
class Engine {
  public:
    using SceneBuilder = std::function<void(Scene&)>;

    Engine(Store& store, Random& random, Log& log);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool hasCurrent();

    Clock& clock() { return clock_; }
    Scheduler& scheduler() { return scheduler_; }
    Physics& physics() { return physics_; }
    MainThread& mainThread() { return mainThread_; }
    Store& store() { return store_; }
    Random& random() { return random_; }
    Log& log() { return log_; }
    Scene* scene() const { return scene_.get(); }

    void registerScene(const std::string& name, SceneBuilder builder);
    // Replaces the loaded scene at once. Never from a component: it destroys the caller.
    void loadScene(const std::string& name);
    // What game code uses: the scene is replaced at the end of this frame (or by the
    // next applyPendingLoad between frames). Unknown names log an error.
    void requestScene(const std::string& name) { pendingLoad_ = name; }
    bool applyPendingLoad();
    // Told after each scene is built and awake, before its first frame (a front end puts its
    // own controls on it).
    void setSceneLoaded(std::function<void(Scene&)> loaded) { loaded_ = std::move(loaded); }

    void frame(double realSeconds);
    bool inFrame() const { return inFrame_; }
    // Real seconds spent removing destroyed objects at the ends of frames (the benchmark).
    double sweepSeconds() const { return sweepSeconds_; }

  private:
    void doLoad(const std::string& name);

    Store& store_;
    Random& random_;
    Log& log_;
    Clock clock_;
    Scheduler scheduler_;
    Physics physics_;
    MainThread mainThread_;
    std::map<std::string, SceneBuilder> builders_;
    std::unique_ptr<Scene> scene_;
    std::string pendingLoad_;
    std::function<void(Scene&)> loaded_;
    bool inFrame_ = false;
    double sweepSeconds_ = 0;
};

// A class-wide slot of a single component, filled from the loaded scene when it is empty.
template <class T>
T* slotOrFind(Ref<T>& slot, bool includeHidden = false) {
    if (!slot && Engine::hasCurrent() && Engine::current().scene())
        slot = Engine::current().scene()->findComponent<T>(includeHidden);
    return slot.get();
}

}  // namespace qm
