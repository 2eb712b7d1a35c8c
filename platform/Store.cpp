#include "platform/Store.h"

#include <cstring>

namespace qm {

namespace {

bool sameBits(const Store::Value& a, const Store::Value& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Store::Kind::Int) return a.i == b.i;
    return std::memcmp(&a.f, &b.f, sizeof a.f) == 0;
}

}  // namespace

int32_t Store::getInt(const std::string& key, int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != Kind::Int) return def;
    return it->second.i;
}

float Store::getFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != Kind::Float) return def;
    return it->second.f;
}

void Store::put(const std::string& key, Value v) {
    // Writing what the store already holds queues nothing, so a frame that changed no stored
    // value sends no batch. Floats compare by their bits: -0 and NaN are written as given.
    auto it = values_.find(key);
    if (it != values_.end() && sameBits(it->second, v)) return;
    values_[key] = v;
    pending_.sets[key] = v;
}

void Store::setInt(const std::string& key, int32_t value) {
    Value v;
    v.kind = Kind::Int;
    v.i = value;
    put(key, v);
}

void Store::setFloat(const std::string& key, float value) {
    Value v;
    v.kind = Kind::Float;
    v.f = value;
    put(key, v);
}

void Store::deleteAll() {
    values_.clear();
    pending_.sets.clear();
    pending_.clearFirst = true;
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
