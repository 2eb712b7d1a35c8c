#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// Every public operation a control or an outside caller can run, under "Class.Method".
// Buttons are bound through it, so every button can also be driven from a script.
class ActionRegistry {
  public:
    // Gets the optional argument as written; returns "" on success, else what went wrong.
    using Handler = std::function<std::string(const std::optional<std::string>& arg)>;

    // Each name is added once: a second handler would silently take over the first one's
    // controls. Debug builds stop on it; others keep the first.
    void add(const std::string& name, Handler handler);
    bool has(const std::string& name) const { return handlers_.count(name) != 0; }
    [[nodiscard]] std::string call(const std::string& name,
                                   const std::optional<std::string>& arg = {}) const;
    std::vector<std::string> names() const;

    // Argument readers for handlers; each returns nothing when the text does not fit.
    [[nodiscard]] static std::optional<int> parseInt(const std::string& text);
    [[nodiscard]] static std::optional<float> parseFloat(const std::string& text);
    [[nodiscard]] static std::optional<bool> parseBool(const std::string& text);

  private:
    std::map<std::string, Handler> handlers_;
};

}  // namespace qm
