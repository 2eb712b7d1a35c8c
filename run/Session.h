#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/LocalAdNetwork.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Store.h"

namespace qm {

// One run of the game on a store: the engine with the game's scene registered, frames
// fed in, the dump, and the orderly end.
class Session {
  public:
    static constexpr double kFrame = 1.0 / 60.0;
    // The longest run that is asked for in one go (--seconds, a script's run): its frames
    // still fit a 64-bit count.
    static constexpr double kMaxSeconds = 1e17;

    Session(Store& store, uint32_t seed);
    ~Session();

    Engine& engine() { return *engine_; }
    Store& store() { return store_; }
    Random& random() { return random_; }
    Log& log() { return log_; }
    ads::LocalAdNetwork& adNetwork() { return *ads_; }

    // Loads (or reloads, as a relaunch does) the game's scene from the store.
    void load();
    bool loaded() const { return engine_->scene() != nullptr; }
    void frames(long count, double realSeconds = kFrame);
    // Runs whatever a script call or click asked for between frames (a scene reload).
    void settle() { engine_->applyPendingLoad(); }
    // The orderly end of a game (closing, quitting, a signal, the end of a headless run or
    // a script): saves the run and the tech tree, then waits until the store has it all.
    // Returns why the save could not be made durable, or "" when it is.
    std::string end();
    // Runs after every frame, whoever feeds the frames (the autoplayer's turn); what it asks
    // for, such as a scene reload, is settled before the next frame.
    void setAfterFrame(std::function<void()> hook) { afterFrame_ = std::move(hook); }
    // Runs after every frame too, for the front end that only looks (sound, feedback).
    void setWatcher(std::function<void()> watcher) { watcher_ = std::move(watcher); }

    // The report of everything outside tools read; log and messages are those since the last dump.
    nlohmann::json dump();

  private:
    Store& store_;
    Random random_;
    Log log_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<ads::LocalAdNetwork> ads_;  // outlives scenes, as a phone's ad SDK does
    std::function<void()> afterFrame_;
    std::function<void()> watcher_;
};

}  // namespace qm
