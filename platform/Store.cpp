#include "platform/Store.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qm {

namespace {

// Longer than any key of the game.
constexpr size_t kKeyRoom = 48;

bool sameBits(const Store::Value& a, const Store::Value& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Store::Kind::Int) return a.i == b.i;
    return std::memcmp(&a.f, &b.f, sizeof a.f) == 0;
}

}  // namespace

Store::Store() {
    // Entries ready before play: a save moment writes dozens of keys at once while the last
    // batches may still be on their way back from a save thread.
    constexpr size_t kStock = 128;
    spare_.reserve(2 * kStock);
    std::map<std::string, Value> made;
    for (size_t i = 0; i < kStock; ++i) {
        std::string key;
        key.reserve(kKeyRoom);
        key.assign(std::to_string(i));
        made.emplace(std::move(key), Value{});
    }
    retire(made, spare_);
}

int32_t Store::getInt(std::string_view key, int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != Kind::Int) return def;
    return it->second.i;
}

float Store::getFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != Kind::Float) return def;
    return it->second.f;
}

void Store::put(std::string_view key, Value v) {
    // Writing what the store already holds queues nothing, so a frame that changed no stored
    // value sends no batch. Floats compare by their bits: -0 and NaN are written as given.
    auto it = values_.find(key);
    if (it != values_.end() && sameBits(it->second, v)) return;
    if (it == values_.end())
        it = values_.emplace(std::string(key), v).first;
    else
        it->second = v;
    const std::string& name = it->first;
    auto queued = pending_.sets.find(name);
    if (queued != pending_.sets.end()) {
        queued->second = v;
    } else if (!spare_.empty()) {
        Node node = std::move(spare_.back());
        spare_.pop_back();
        node.key() = name;
        node.mapped() = v;
        pending_.sets.insert(std::move(node));
    } else {
        // Room for any key, so once recycled the entry takes the next key without the heap.
        std::string room;
        room.reserve(std::max<size_t>(name.size(), kKeyRoom));
        room.assign(name);
        pending_.sets.emplace(std::move(room), v);
    }
}

void Store::recycle(Batch& done) {
    retire(done.sets, spare_);
}

void Store::recycle(std::vector<Node>& done) {
    for (Node& node : done) spare_.push_back(std::move(node));
    done.clear();
}

void Store::retire(std::map<std::string, Value>& sets, std::vector<Node>& out) {
    while (!sets.empty()) out.push_back(sets.extract(sets.begin()));
}

void Store::setInt(std::string_view key, int32_t value) {
    Value v;
    v.kind = Kind::Int;
    v.i = value;
    put(key, v);
}

void Store::setFloat(std::string_view key, float value) {
    Value v;
    v.kind = Kind::Float;
    v.f = value;
    put(key, v);
}

void Store::deleteAll() {
    values_.clear();
    recycle(pending_);
    pending_.clearFirst = true;
}

void Store::stageReplacement(const std::map<std::string, Value>& values) {
    deleteAll();
    for (const auto& [key, v] : values) put(key, v);
}

std::string Store::replaceAll(const std::map<std::string, Value>& values, std::string& keptAs) {
    // Memory keeps nothing aside: there is no file to lose.
    keptAs.clear();
    flush();
    stageReplacement(values);
    flush();
    return saveProblem();
}

void Store::endFrame() {
    if (pending_.empty()) return;
    Batch batch = std::move(pending_);
    pending_ = Batch{};
    persist(std::move(batch));
}

void Store::flush() {
    endFrame();
    waitDurable();
}

}  // namespace qm
