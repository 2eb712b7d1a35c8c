#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace qm {

// A small picture drawn from shapes with smooth edges: every shape is measured as a
// distance from its edge, so a fill and an outline come out of one pass, anti-aliased.
// Coordinates are in the picture's own units, y up, the origin in the middle.
class ArtCanvas {
  public:
    // A picture of width x height pixels showing `extent` units across and up.
    ArtCanvas(int width, int height, glm::vec2 extent);

    struct Paint {
        glm::vec4 fill{0.0f};
        glm::vec4 line{0.0f};
        float width = 0.0f;  // of the outline, in units
    };

    void polygon(const std::vector<glm::vec2>& points, const Paint& paint);
    void circle(glm::vec2 center, float radius, const Paint& paint);
    void ellipse(glm::vec2 center, glm::vec2 radii, const Paint& paint);
    void roundRect(glm::vec2 center, glm::vec2 half, float radius, const Paint& paint);
    void ring(glm::vec2 center, float radius, float thickness, const Paint& paint);
    // A stroke with round ends.
    void line(glm::vec2 a, glm::vec2 b, float width, glm::vec4 colour);
    // A soft round light that fades to nothing at the radius.
    void glow(glm::vec2 center, float radius, glm::vec4 colour);

    int width() const { return width_; }
    int height() const { return height_; }
    float pixelsPerUnit() const { return scale_; }
    // Straight (not premultiplied) RGBA, 8 bits each, rows top to bottom.
    std::vector<std::uint32_t> argb() const;
    glm::vec4 at(int x, int y) const;

  private:
    template <class Distance>
    void shape(glm::vec2 lo, glm::vec2 hi, const Paint& paint, Distance distance);
    void blend(int x, int y, glm::vec4 colour, float coverage);
    glm::vec2 toUnits(int x, int y) const;

    int width_, height_;
    float scale_;  // pixels per unit
    glm::vec2 origin_;
    std::vector<glm::vec4> pixels_;  // premultiplied
};

}  // namespace qm
