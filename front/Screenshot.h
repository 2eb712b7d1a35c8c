#pragma once

#include <string>

namespace qm {

class Session;

// One frame of the game to a PNG, drawn in memory by SDL's software renderer: no display,
// window or GPU is needed.
class Screenshot {
  public:
    // Returns "" when the file was written, else why not.
    [[nodiscard]] static std::string save(Session& session, const std::string& path, int width,
                                          int height);
};

}  // namespace qm
