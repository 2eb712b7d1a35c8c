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

    void add(const std::string& name, Handler handler) { handlers_[name] = std::move(handler); }
    bool has(const std::string& name) const { return handlers_.count(name) != 0; }
    std::string call(const std::string& name, const std::optional<std::string>& arg = {}) const;
    std::vector<std::string> names() const;

    // Argument readers for handlers; each returns nothing when the text does not fit.
    static std::optional<int> parseInt(const std::string& text);
    static std::optional<float> parseFloat(const std::string& text);
    static std::optional<bool> parseBool(const std::string& text);

  private:
    std::map<std::string, Handler> handlers_;
};

}  // namespace qm
