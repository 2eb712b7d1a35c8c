#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace qm {

class Session;

// One frame of the game as a window of that size shows it, drawn in memory by SDL's software
// renderer: no display, window or GPU is needed. The size is in the screen's own units, one
// pixel each.
class Screenshot {
  public:
    // Returns "" when the file was written, else why not.
    [[nodiscard]] static std::string save(Session& session, const std::string& path, int width,
                                          int height);
    // What that frame shows, as JSON: every control a tap reaches and every text with its
    // size (see LayoutReport). Returns "" or why it could not draw; the report goes to out.
    [[nodiscard]] static std::string layout(Session& session, int width, int height,
                                            nlohmann::json& out);
};

}  // namespace qm
