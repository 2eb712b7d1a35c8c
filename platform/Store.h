#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// The persistent key-value store of ints and floats. Reads come from memory; the writes of
// one frame are collected into a batch that endFrame() hands to the backend in one piece,
// so a save of many keys is atomic and the frame never waits for the disk.
class Store {
  public:
    enum class Kind { Int, Float };
    struct Value {
        Kind kind = Kind::Int;
        int32_t i = 0;
        float f = 0.0f;
        bool operator==(const Value& o) const {
            return kind == o.kind && (kind == Kind::Int ? i == o.i : f == o.f);
        }
    };
    // What one frame changed: an optional delete-all, then the keys set after it.
    struct Batch {
        bool clearFirst = false;
        std::map<std::string, Value> sets;
        bool saveMoment = false;
        bool empty() const { return !clearFirst && sets.empty() && !saveMoment; }
    };

    // A batch entry that has been handed back, ready to carry another key.
    using Node = std::map<std::string, Value>::node_type;
    using Values = std::map<std::string, Value, std::less<>>;

    Store();
    virtual ~Store() = default;

    // A missing key, or a key stored with the other kind, reads as the default.
    int32_t getInt(std::string_view key, int32_t def) const;
    float getFloat(std::string_view key, float def) const;
    bool hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }
    const Values& entries() const { return values_; }

    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);
    void deleteAll();

    // The game reached one of its save moments this frame (the backend may refresh a backup).
    void markSaveMoment() { pending_.saveMoment = true; }

    // End of a frame: hand this frame's writes to the backend.
    void endFrame();
    // Hand over what is pending and wait until the backend has made it durable.
    void flush();
    // Why the latest writes could not be made durable (say, a full disk), or "" when
    // everything handed over so far is saved. Safe to ask from the frame thread at any time.
    virtual std::string saveProblem() const { return {}; }

    // An import: every stored value replaced by these in one commit, so a crash leaves the old
    // save or the new one. The save as it stood is first kept aside where the backend keeps
    // a damaged one (keptAs names the copy; "" when there was nothing to keep). Returns "" once
    // the new save is durable, else why not: when keptAs is still "" nothing has changed.
    virtual std::string replaceAll(const std::map<std::string, Value>& values, std::string& keptAs);

  protected:
    // Loads the values a backend found on open, before any game code reads.
    void seed(const std::map<std::string, Value>& values) {
        values_ = Values(values.begin(), values.end());
    }
    virtual void persist(Batch batch) = 0;
    virtual void waitDurable() {}
    // Queues a delete-all and then every one of the values, for the next endFrame().
    void stageReplacement(const std::map<std::string, Value>& values);

    // A backend done with a batch hands its entries back, so the next frames' writes reuse
    // them instead of asking the heap. Only on the frame thread; a backend that finishes on
    // another thread moves them out with retire() and hands them back from persist().
    void recycle(Batch& done);
    void recycle(std::vector<Node>& done);
    static void retire(std::map<std::string, Value>& sets, std::vector<Node>& out);

  private:
    void put(std::string_view key, Value v);

    Values values_;
    Batch pending_;
    std::vector<Node> spare_;
};

// Keeps everything in memory; used by tests and by "--store :memory:".
class MemoryStore : public Store {
  public:
    MemoryStore() = default;
    explicit MemoryStore(std::map<std::string, Value> initial) { seed(std::move(initial)); }
    int batchesPersisted() const { return batches_; }
    const Batch& lastBatch() const { return last_; }

  protected:
    void persist(Batch batch) override {
        ++batches_;
        recycle(last_);
        last_ = std::move(batch);
    }

  private:
    int batches_ = 0;
    Batch last_;
};

}  // namespace qm
