/*
 * Turns the save's map of values into one JSON text and back. encode() sorts the values into an
 * object for ints and one for floats; decode() checks kind and range entry by entry into a local
 * map, and moves that map to the caller after the whole text has passed.
 */
#include "platform/web/SaveRecord.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

namespace qm::saverecord {

std::string encode(const std::map<std::string, Store::Value>& values) {
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json floats = nlohmann::json::object();
    for (const auto& [key, v] : values) {
        if (v.kind == Store::Kind::Int) {
            ints[key] = v.i;
        } else {
            // The float's bits are stored as a whole number: 1.0 becomes 1065353216, and -0.0
            // becomes 2147483648 rather than a plain zero.
            uint32_t bits = 0;
            std::memcpy(&bits, &v.f, sizeof bits);
            floats[key] = bits;
        }
    }
    nlohmann::json record = {{"ints", ints}, {"floats", floats}};
    return record.dump();
}

std::string decode(const std::string& text, std::map<std::string, Store::Value>& out) {
    nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (record.is_discarded() || !record.is_object()) return "the save is not a JSON object";
    std::map<std::string, Store::Value> values;
    for (const char* part : {"ints", "floats"}) {
        auto it = record.find(part);
        // A part that is absent counts as empty, so {} decodes to no values.
        if (it == record.end()) continue;
        if (!it->is_object()) return std::string("\"") + part + "\" is not an object";
        bool isInt = std::strcmp(part, "ints") == 0;
        for (auto& [key, v] : it->items()) {
            if (!v.is_number_integer()) return "the value of " + key + " is not a whole number";
            Store::Value value;
            if (isInt) {
                int64_t n = v.get<int64_t>();
                if (n < std::numeric_limits<int32_t>::min() ||
                    n > std::numeric_limits<int32_t>::max())
                    return "the value of " + key + " does not fit 32 bits";
                value.kind = Store::Kind::Int;
                value.i = static_cast<int32_t>(n);
            } else {
                // Read as 64 bits so that a negative or too large number is caught before the cast
                // could wrap it: 4294967296 is refused, not taken for 0.
                int64_t n = v.get<int64_t>();
                if (n < 0 || n > std::numeric_limits<uint32_t>::max())
                    return "the bits of " + key + " do not fit 32 bits";
                uint32_t bits = static_cast<uint32_t>(n);
                value.kind = Store::Kind::Float;
                std::memcpy(&value.f, &bits, sizeof bits);
            }
            if (!values.emplace(key, value).second) return key + " is both an int and a float";
        }
    }
    out = std::move(values);
    return "";
}

}  // namespace qm::saverecord
