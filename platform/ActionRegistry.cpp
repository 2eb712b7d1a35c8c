/*
 * Keeps handlers by name and runs one on request, passing its answer straight back; an unknown
 * name yields an error text instead. The readers accept a string only as a whole, so a handler
 * never acts on half a number.
 */
#include "platform/ActionRegistry.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Assert.h"

namespace qm {

void ActionRegistry::add(const std::string& name, Handler handler) {
    bool fresh = handlers_.count(name) == 0;
    QM_ASSERT(fresh, "an operation name is added twice");
    if (fresh) handlers_.emplace(name, std::move(handler));
}

std::string ActionRegistry::call(const std::string& name,
                                 const std::optional<std::string>& arg) const {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return "unknown operation \"" + name + "\"";
    return it->second(arg);
}

std::vector<std::string> ActionRegistry::names() const {
    std::vector<std::string> out;
    for (auto& h : handlers_) out.push_back(h.first);
    return out;
}

std::optional<int> ActionRegistry::parseInt(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // strtoll leaves errno alone on success, so an old error would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // "12x" stops at the x and is refused; 3000000000 fits a long long but not an int.
    if (errno != 0 || *end != '\0' || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(v);
}

std::optional<float> ActionRegistry::parseFloat(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    // strtof reads "inf" and "nan" without an error, hence the finite test.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Case matters: "True" gives nothing.
std::optional<bool> ActionRegistry::parseBool(const std::string& text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

}  // namespace qm
