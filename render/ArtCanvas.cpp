/*
 * Rasterises simple shapes into a buffer of float pixels. The shape methods give shape() a
 * bounding box in units and a function for the signed distance to the edge, negative inside;
 * shape() turns that distance into a coverage per pixel and hands it to blend(). glow() skips the
 * distance step and blends a falloff directly. Pixels stay premultiplied while drawing, and at()
 * and argb() divide the alpha back out. Later calls paint over earlier ones, so call order decides
 * what shows.
 */
#include "render/ArtCanvas.h"

#include "platform/Color.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Keeps the smallest squared distance to an edge and takes the root once at the end. The sign
// flips at each edge a sideways ray from p crosses, so an odd number of crossings means inside,
// and the result is negative.
float polygonDistance(const std::vector<glm::vec2>& v, glm::vec2 p) {
    float d = glm::dot(p - v[0], p - v[0]);
    float sign = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        glm::vec2 e = v[j] - v[i];
        glm::vec2 w = p - v[i];
        glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

}  // namespace

// The smaller ratio wins so the whole extent fits: 64x32 pixels for 2x2 units give min(32, 16) =
// 16 pixels per unit, with more units showing at the sides.
ArtCanvas::ArtCanvas(int width, int height, glm::vec2 extent)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      scale_(
          std::min(static_cast<float>(width_) / extent.x, static_cast<float>(height_) / extent.y)),
      origin_(static_cast<float>(width_) * 0.5f, static_cast<float>(height_) * 0.5f),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), glm::vec4(0.0f)) {}

glm::vec2 ArtCanvas::toUnits(int x, int y) const {
    return glm::vec2((static_cast<float>(x) + 0.5f - origin_.x) / scale_,
                     (origin_.y - static_cast<float>(y) - 0.5f) / scale_);
}

// Source-over on premultiplied colour: opaque white at coverage 0.5, painted twice on a clear
// pixel, gives alpha 0.5, then 0.5 + 0.5 * 0.5 = 0.75. The position is not checked here, so
// callers clip first.
void ArtCanvas::blend(int x, int y, glm::vec4 colour, float coverage) {
    float a = colour.a * coverage;
    if (a <= 0.0f) return;
    glm::vec4& p =
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    p = glm::vec4(glm::vec3(colour) * a, a) + p * (1.0f - a);
}

template <class Distance>
void ArtCanvas::shape(glm::vec2 lo, glm::vec2 hi, const Paint& paint, Distance distance) {
    // Room for the outer half of the outline plus two pixels, or the soft rim would be cut off.
    float reach = paint.width * 0.5f + 2.0f / scale_;
    lo -= glm::vec2(reach);
    hi += glm::vec2(reach);
    // For a shape wholly off the canvas, clipping leaves a first index above the last, and the
    // loops do nothing.
    int x0 = std::max(0, static_cast<int>(std::floor(lo.x * scale_ + origin_.x)));
    int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(hi.x * scale_ + origin_.x)));
    int y0 = std::max(0, static_cast<int>(std::floor(origin_.y - hi.y * scale_)));
    int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(origin_.y - lo.y * scale_)));
    float half = paint.width * 0.5f * scale_;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = distance(toUnits(x, y)) * scale_;  // in pixels, negative inside
            // Full from half a pixel inside (d = -0.5), half on the edge, none from half a pixel
            // outside. The outline is blended second, so it covers the fill's rim.
            if (paint.fill.a > 0.0f) blend(x, y, paint.fill, std::clamp(0.5f - d, 0.0f, 1.0f));
            if (paint.width > 0.0f && paint.line.a > 0.0f)
                blend(x, y, paint.line, std::clamp(0.5f - (std::abs(d) - half), 0.0f, 1.0f));
        }
}

void ArtCanvas::polygon(const std::vector<glm::vec2>& points, const Paint& paint) {
    if (points.size() < 3) return;
    glm::vec2 lo = points[0], hi = points[0];
    for (glm::vec2 p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    shape(lo, hi, paint, [&](glm::vec2 p) { return polygonDistance(points, p); });
}

void ArtCanvas::circle(glm::vec2 c, float r, const Paint& paint) {
    shape(c - glm::vec2(r), c + glm::vec2(r), paint,
          [&](glm::vec2 p) { return glm::length(p - c) - r; });
}

void ArtCanvas::ellipse(glm::vec2 c, glm::vec2 r, const Paint& paint) {
    // Distance scaled by the gradient: close enough for the thin outlines drawn here.
    shape(c - r, c + r, paint, [&](glm::vec2 p) {
        // k is 1 on the edge. With r = (2, 1) and p 3 units right of the centre, k = 1.5, the
        // gradient is 0.5 and the distance 0.5 / 0.5 = 1.
        glm::vec2 q = (p - c) / r;
        float k = glm::length(q);
        // The gradient divides by k, so the centre gets its own answer: the depth to the nearest
        // edge.
        if (k < 1e-6f) return -std::min(r.x, r.y);
        glm::vec2 g = q / (r * k);
        return (k - 1.0f) / std::max(glm::length(g), 1e-6f);
    });
}

void ArtCanvas::roundRect(glm::vec2 c, glm::vec2 half, float radius, const Paint& paint) {
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    shape(c - half, c + half, paint, [&](glm::vec2 p) {
        // q counts from the centre of the corner's arc: past it on both axes the arc decides,
        // elsewhere the nearer straight side does.
        glm::vec2 q = glm::abs(p - c) - half + glm::vec2(radius);
        return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) -
               radius;
    });
}

void ArtCanvas::ring(glm::vec2 c, float radius, float thickness, const Paint& paint) {
    float outer = radius + thickness * 0.5f;
    shape(c - glm::vec2(outer), c + glm::vec2(outer), paint,
          [&](glm::vec2 p) { return std::abs(glm::length(p - c) - radius) - thickness * 0.5f; });
}

void ArtCanvas::line(glm::vec2 a, glm::vec2 b, float w, glm::vec4 colour) {
    Paint paint;
    paint.fill = colour;
    shape(glm::min(a, b) - glm::vec2(w), glm::max(a, b) + glm::vec2(w), paint, [&](glm::vec2 p) {
        glm::vec2 ab = b - a;
        // When a and b coincide there is no direction to project on; t = 0 leaves a dot of
        // diameter w.
        float t = glm::dot(ab, ab) > 0
                      ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f)
                      : 0.0f;
        return glm::length(p - a - ab * t) - w * 0.5f;
    });
}

void ArtCanvas::glow(glm::vec2 c, float r, glm::vec4 colour) {
    glm::vec2 lo = c - glm::vec2(r), hi = c + glm::vec2(r);
    int x0 = std::max(0, static_cast<int>(std::floor(lo.x * scale_ + origin_.x)));
    int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(hi.x * scale_ + origin_.x)));
    int y0 = std::max(0, static_cast<int>(std::floor(origin_.y - hi.y * scale_)));
    int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(origin_.y - lo.y * scale_)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float t = 1.0f - glm::length(toUnits(x, y) - c) / r;
            // Squaring softens the falloff: halfway to the radius the coverage is 0.25.
            if (t > 0.0f) blend(x, y, colour, t * t);
        }
}

glm::vec4 ArtCanvas::at(int x, int y) const {
    glm::vec4 p =
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    if (p.a <= 0.0f) return glm::vec4(0.0f);
    return glm::vec4(glm::vec3(p) / p.a, p.a);
}

std::vector<std::uint32_t> ArtCanvas::argb() const {
    std::vector<std::uint32_t> out(pixels_.size());
    auto byte = [](float v) { return static_cast<std::uint32_t>(colorByte(v)); };
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const glm::vec4& p = pixels_[i];
        glm::vec3 c = p.a > 0.0f ? glm::vec3(p) / p.a : glm::vec3(0.0f);
        out[i] = byte(p.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    }
    return out;
}

}  // namespace qm
