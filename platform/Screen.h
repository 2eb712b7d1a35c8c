#pragma once

#include <algorithm>

#include <glm/glm.hpp>

namespace qm {

// One portrait screen: the world camera shows x from -27 to 27 and y from -48 to 48, and
// the 720 x 1280 canvas covers the same area (y down on the canvas), so UI elements and
// world objects share world units.
namespace screen {
constexpr float kHalfWidth = 27.0f;
constexpr float kHalfHeight = 48.0f;
constexpr float kCanvasWidth = 720.0f;
constexpr float kCanvasHeight = 1280.0f;
constexpr float kPixelsPerUnit = kCanvasWidth / (2.0f * kHalfWidth);

inline glm::vec2 toCanvas(const glm::vec3& world) {
    return glm::vec2((world.x + kHalfWidth) * kPixelsPerUnit,
                     (kHalfHeight - world.y) * kPixelsPerUnit);
}
inline glm::vec3 toWorld(const glm::vec2& canvas) {
    return glm::vec3(canvas.x / kPixelsPerUnit - kHalfWidth,
                     kHalfHeight - canvas.y / kPixelsPerUnit, 0.0f);
}
}  // namespace screen

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // canvas pixels, top-left corner
    bool contains(glm::vec2 p) const {
        return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    glm::vec2 center() const { return glm::vec2(x + w * 0.5f, y + h * 0.5f); }
};

namespace screen {
// The canvas shown on an output of any size: scaled to fit whole and centred, with bars
// on the sides that do not fit the portrait shape.
struct Letterbox {
    float scale = 1.0f;
    glm::vec2 offset{0.0f};

    static Letterbox fit(float outputWidth, float outputHeight) {
        Letterbox l;
        if (outputWidth <= 0 || outputHeight <= 0) return l;
        l.scale = std::min(outputWidth / kCanvasWidth, outputHeight / kCanvasHeight);
        l.offset = glm::vec2((outputWidth - kCanvasWidth * l.scale) * 0.5f,
                             (outputHeight - kCanvasHeight * l.scale) * 0.5f);
        return l;
    }
    glm::vec2 toOutput(glm::vec2 canvas) const { return offset + canvas * scale; }
    glm::vec2 toCanvas(glm::vec2 output) const { return (output - offset) / scale; }
    Rect toOutput(const Rect& r) const {
        glm::vec2 p = toOutput(glm::vec2(r.x, r.y));
        return Rect{p.x, p.y, r.w * scale, r.h * scale};
    }
    // The output area the canvas covers.
    Rect viewport() const { return toOutput(Rect{0, 0, kCanvasWidth, kCanvasHeight}); }
};
}  // namespace screen

}  // namespace qm
