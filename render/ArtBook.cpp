/*
 * Draws the game's pictures in code and packs them, with the plain white shapes, into one texture
 * sheet. drawings() is the table that ties an Art to its size, resolution, look and drawing
 * function; the constructor turns its rows into jobs, packs and paints them, and records where
 * they landed, and region(), shape() and corner() turn those places into texture coordinates. The
 * drawing functions work in world units round the picture's middle and lay later parts over
 * earlier ones, so the order of their calls is part of the picture. paintGround() stands apart and
 * fills a plain pixel buffer.
 */
#include "render/ArtBook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Color.h"
#include "platform/GameObject.h"
#include "render/ArtCanvas.h"

namespace qm {

namespace {

using Paint = ArtCanvas::Paint;
using V = glm::vec2;
constexpr float kPi = 3.14159265358979f;

// One palette and one line weight for everything.
const glm::vec4 kInk = rgb(0x161a22);
constexpr float kLine = 0.12f;  // units, at a picture's own size
const glm::vec4 kSteel = rgb(0x4a5160);
const glm::vec4 kSteelLight = rgb(0x8a93a6);
const glm::vec4 kTread = rgb(0x2b2f38);
const glm::vec4 kEnemy = rgb(0xb8423c);
const glm::vec4 kEnemyDark = rgb(0x7a2623);
const glm::vec4 kEnemyLight = rgb(0xe07a62);
const glm::vec4 kHero = rgb(0x3c78d8);
const glm::vec4 kHeroDark = rgb(0x234a8c);
const glm::vec4 kHeroLight = rgb(0x9fc5f8);
const glm::vec4 kGold = rgb(0xffd54f);
const glm::vec4 kGoldDark = rgb(0xc99a1e);
const glm::vec4 kFire = rgb(0xff7a1a);
const glm::vec4 kFireLight = rgb(0xffe082);
const glm::vec4 kIce = rgb(0x9fe8ff);
const glm::vec4 kMagic = rgb(0xb388ff);
const glm::vec4 kWhite = rgb(0xffffff);
const glm::vec4 kLeaf = rgb(0x2e7d32);
const glm::vec4 kLeafLight = rgb(0x66bb6a);
const glm::vec4 kLeafDark = rgb(0x1b5e20);
const glm::vec4 kBark = rgb(0x5d4037);
const glm::vec4 kStone = rgb(0x9e9e9e);
const glm::vec4 kStoneDark = rgb(0x6d6d6d);
const glm::vec4 kEarth = rgb(0x8d6e63);
const glm::vec4 kEarthDark = rgb(0x5d4037);

Paint solid(glm::vec4 fill, float width = kLine) {
    Paint p;
    p.fill = fill;
    p.line = kInk;
    p.width = width;
    return p;
}
// A fill alone: line and width stay at Paint's own defaults. It serves highlights, shading and
// parts that must merge with no seam between them.
Paint flat(glm::vec4 fill) {
    Paint p;
    p.fill = fill;
    return p;
}

// A straight blend: t = 0 gives a and t = 1 gives b. Alpha is blended along with the colour, and t
// is not clamped.
glm::vec4 mix(glm::vec4 a, glm::vec4 b, float t) {
    return a + (b - a) * t;
}

// A little deterministic noise for the ground and the pictures' scatter.
float hash(float x, float y) {
    // The fraction left after the large factor looks random but depends on x and y alone, so a
    // repaint gives the same pebbles, flames and grain.
    float h = std::sin(x * 127.1f + y * 311.7f) * 43758.5453f;
    return h - std::floor(h);
}

// Points on a circle round c, starting at the top for turn 0 and going clockwise, since sin gives
// x and cos gives y: n = 4 gives (0, r), (r, 0), (0, -r) and (-r, 0). An inner radius above 0
// doubles the count and pulls the odd points in to it, which makes a star: n = 5 then gives ten
// points, 36 degrees apart. turn is in radians.
std::vector<V> regular(V c, float r, int n, float turn = 0.0f, float inner = 0.0f) {
    std::vector<V> out;
    for (int i = 0; i < n * (inner > 0 ? 2 : 1); ++i) {
        float a =
            turn + kPi * 2.0f * static_cast<float>(i) / static_cast<float>(n * (inner > 0 ? 2 : 1));
        float rr = (inner > 0 && i % 2 == 1) ? inner : r;
        out.push_back(c + V(std::sin(a), std::cos(a)) * rr);
    }
    return out;
}

// ---- Units ----

void treads(ArtCanvas& c, V half, float treadWidth, bool acrossX) {
    // Two tracks along the unit's length, with their links.
    for (float side : {-1.0f, 1.0f}) {
        // Half a tread in from the side, so the track's outer edge sits flush with the unit's. A
        // crowd tank with half.x = 1.2 and a 0.62 tread gets centres at 0.89 and tracks from 0.58
        // to 1.2.
        V center = acrossX ? V(0, side * (half.y - treadWidth * 0.5f))
                           : V(side * (half.x - treadWidth * 0.5f), 0);
        V h = acrossX ? V(half.x, treadWidth * 0.5f) : V(treadWidth * 0.5f, half.y);
        c.roundRect(center, h, treadWidth * 0.3f, solid(kTread));
        float length = acrossX ? half.x : half.y;
        // Links start 0.25 inside one end and stop at least 0.1 short of the other: for a half
        // length of 1.4 they fall at -1.15, -0.83 and so on up to 1.09, eight to a track. They
        // span 0.7 of the track's half width each way, which leaves its rim plain.
        for (float t = -length + 0.25f; t < length - 0.1f; t += 0.32f) {
            V a = acrossX ? V(t, center.y - h.y * 0.7f) : V(center.x - h.x * 0.7f, t);
            V b = acrossX ? V(t, center.y + h.y * 0.7f) : V(center.x + h.x * 0.7f, t);
            c.line(a, b, 0.08f, rgb(0x5a606c));
        }
    }
}

// The crowd's looks, one a band of ten stages: each its own colour and build on the same
// footprint, so a glance tells stage 75 from stage 99. None is the heroes' blue or the
// field's green, and each reads on every difficulty's ground.
struct TankLook {
    std::uint32_t body, dark, light;
};
// Indexed by tier, counted from 0, so row 3 is stages 30-39. The lookups do not test the range: a
// tier must lie between 0 and kTankTiers - 1. If kTankTiers grows without a new row here, the
// added entry is zeros, which draws black.
constexpr TankLook kTankLooks[kTankTiers] = {
    {0xb8423c, 0x7a2623, 0xe07a62},  // 1-9: rust red, the plain tank
    {0xe8822a, 0x9c4f12, 0xffc078},  // 10-19: orange, armoured skirts
    {0xd9b648, 0x8f7420, 0xf7e694},  // 20-29: sand, a wedge nose
    {0xc9458a, 0x7a1f4c, 0xf29cc8},  // 30-39: magenta, twin exhausts
    {0x7b55c7, 0x47307a, 0xbca6f2},  // 40-49: violet, a six-sided hull
    {0x7b8494, 0x3d434f, 0xc9d0dc},  // 50-59: gunmetal, a dozer blade and red eyes
    {0xe4e0d4, 0x8f8a7c, 0xffffff},  // 60-69: ivory, black chevrons
    {0x1fa89c, 0x0d5e57, 0x7ee8dc},  // 70-79: teal, hovering on four pods
    {0x8a5a32, 0x4a2f18, 0xcf9c68},  // 80-89: brown, wide tracks and sponsons
    {0x2a2428, 0x0f0b0d, 0xf2c14e},  // 90-99: black and gold, the elite
};

// s is the full size, 2.4 by 2.8 units in the table, and h is half of it; the front of the tank is
// at +h.y. Many insets are fixed in units and do not scale, which ties these shapes to about this
// size. Tracks or pods go down first, and the hull then covers their inner edges. Tier 0 has no
// case of its own and takes the default.
void tankHull(ArtCanvas& c, V s, int tier) {
    const TankLook& look = kTankLooks[tier];
    glm::vec4 body = rgb(look.body), dark = rgb(look.dark), light = rgb(look.light);
    V h = s * 0.5f;
    switch (tier) {
        case 1:  // skirts bolted over the tracks
            treads(c, h, 0.62f, false);
            for (float side : {-1.0f, 1.0f}) {
                // Centred at 0.88 with a half width of 0.27, a skirt covers 0.61 to 1.15 of a
                // track that runs from 0.58 to 1.2, so a thin strip of tread still shows on both
                // sides.
                c.roundRect(V(side * (h.x - 0.32f), 0), V(0.27f, h.y - 0.2f), 0.1f, solid(dark));
                for (float y : {-0.8f, 0.0f, 0.8f})
                    c.circle(V(side * (h.x - 0.32f), y), 0.08f, flat(light));
            }
            c.roundRect(V(0, -0.05f), V(h.x - 0.6f, h.y - 0.2f), 0.08f, solid(body));
            c.roundRect(V(0, h.y - 0.5f), V(h.x - 0.75f, 0.16f), 0.05f, solid(light, 0.08f));
            break;
        case 2:  // a wedge nose
            treads(c, h, 0.62f, false);
            c.polygon({{-h.x + 0.45f, -h.y + 0.2f},
                       {h.x - 0.45f, -h.y + 0.2f},
                       {h.x - 0.45f, h.y * 0.35f},
                       {0, h.y - 0.05f},
                       {-h.x + 0.45f, h.y * 0.35f}},
                      solid(body));
            c.polygon({{-0.4f, h.y * 0.3f}, {0, h.y - 0.4f}, {0.4f, h.y * 0.3f}, {0, h.y * 0.55f}},
                      solid(light, 0.07f));
            c.roundRect(V(0, -h.y + 0.45f), V(h.x - 0.7f, 0.14f), 0.05f, solid(dark, 0.07f));
            break;
        case 3:  // twin exhausts at the back, a bumper in front
            treads(c, h, 0.62f, false);
            c.roundRect(V(0, -0.05f), V(h.x - 0.42f, h.y - 0.3f), 0.3f, solid(body));
            for (float side : {-1.0f, 1.0f}) {
                c.circle(V(side * 0.36f, -h.y + 0.42f), 0.2f, solid(dark, 0.07f));
                c.circle(V(side * 0.36f, -h.y + 0.42f), 0.08f, flat(kInk));
            }
            c.roundRect(V(0, h.y - 0.22f), V(h.x - 0.25f, 0.12f), 0.06f, solid(light, 0.07f));
            break;
        case 4: {  // a six-sided hull
            treads(c, h, 0.62f, false);
            // regular() puts one corner at the front and one at the back. Squeezing x by 0.72
            // keeps the hull on its axis because the centre has x = 0; the half width drops from
            // 0.95 to 0.69, which still overlaps the tracks' inner edge at 0.58.
            std::vector<V> hex = regular(V(0, -0.05f), h.y - 0.3f, 6, 0.0f);
            for (V& p : hex) p.x *= 0.72f;
            c.polygon(hex, solid(body));
            std::vector<V> inner = regular(V(0, -0.05f), h.y * 0.5f, 6, 0.0f);
            for (V& p : inner) p.x *= 0.72f;
            c.polygon(inner, solid(light, 0.07f));
            break;
        }
        case 5:  // a dozer blade and two red eyes
            treads(c, h, 0.62f, false);
            c.roundRect(V(0, -0.15f), V(h.x - 0.42f, h.y - 0.35f), 0.2f, solid(body));
            c.roundRect(V(0, h.y - 0.2f), V(h.x - 0.02f, 0.17f), 0.06f, solid(light));
            for (float side : {-1.0f, 1.0f}) {
                // The halo goes on before the dot; laid over it, the glow would tint the pale eye.
                c.glow(V(side * 0.4f, h.y - 0.62f), 0.26f, rgb(0xff3d00, 0.8f));
                c.circle(V(side * 0.4f, h.y - 0.62f), 0.09f, flat(rgb(0xffab91)));
            }
            break;
        case 6:  // ivory armour striped with black chevrons
            treads(c, h, 0.62f, false);
            c.roundRect(V(0, -0.05f), V(h.x - 0.42f, h.y - 0.22f), 0.12f, solid(body));
            for (float y : {0.55f, -0.35f}) {
                c.line(V(-0.5f, y - 0.3f), V(0, y), 0.16f, kInk);
                c.line(V(0, y), V(0.5f, y - 0.3f), 0.16f, kInk);
            }
            break;
        case 7:  // hovering on four pods, no tracks
            // The pods stand in for the tracks and are drawn before the oval hull, which overlaps
            // their inner edge.
            for (V p : {V(-h.x + 0.38f, h.y - 0.45f), V(h.x - 0.38f, h.y - 0.45f),
                        V(-h.x + 0.38f, -h.y + 0.45f), V(h.x - 0.38f, -h.y + 0.45f)}) {
                c.circle(p, 0.36f, solid(kSteel));
                c.ring(p, 0.22f, 0.07f, flat(light));
            }
            c.ellipse(V(0, 0), V(h.x - 0.45f, h.y - 0.15f), solid(body));
            c.ellipse(V(0, h.y * 0.45f), V(0.32f, 0.22f), solid(light, 0.07f));
            break;
        case 8:  // wide tracks and a sponson each side
            // The wider 0.74 tread reaches in to 0.46, past the hull's side at 0.65. The sponsons
            // are centred on that side, so they straddle hull and track.
            treads(c, h, 0.74f, false);
            c.polygon({{-h.x + 0.55f, -h.y + 0.25f},
                       {h.x - 0.55f, -h.y + 0.25f},
                       {h.x - 0.55f, h.y - 0.55f},
                       {h.x - 0.85f, h.y - 0.2f},
                       {-h.x + 0.85f, h.y - 0.2f},
                       {-h.x + 0.55f, h.y - 0.55f}},
                      solid(body));
            for (float side : {-1.0f, 1.0f})
                c.roundRect(V(side * (h.x - 0.55f), -0.25f), V(0.2f, 0.42f), 0.06f, solid(dark));
            c.roundRect(V(0, -h.y + 0.55f), V(0.5f, 0.13f), 0.04f, solid(light, 0.07f));
            break;
        case 9:  // the elite: black armour, gold trim and chevrons, a spiked nose
            treads(c, h, 0.62f, false);
            c.polygon({{-h.x + 0.42f, -h.y + 0.22f},
                       {h.x - 0.42f, -h.y + 0.22f},
                       {h.x - 0.42f, h.y - 0.45f},
                       {0.25f, h.y - 0.45f},
                       {0, h.y - 0.1f},
                       {-0.25f, h.y - 0.45f},
                       {-h.x + 0.42f, h.y - 0.45f}},
                      solid(body));
            c.ring(V(0, -0.05f), 0.62f, 0.07f, flat(light));
            for (float y : {-0.55f, -0.9f}) {
                c.line(V(-0.45f, y - 0.2f), V(0, y), 0.1f, light);
                c.line(V(0, y), V(0.45f, y - 0.2f), 0.1f, light);
            }
            break;
        default:  // the plain tank of the first stages
            treads(c, h, 0.62f, false);
            c.roundRect(V(0, -0.05f), V(h.x - 0.42f, h.y - 0.22f), 0.2f, solid(body));
            c.roundRect(V(0, h.y - 0.55f), V(h.x - 0.6f, 0.22f), 0.1f, solid(light, 0.08f));
            c.roundRect(V(0, -h.y + 0.45f), V(h.x - 0.65f, 0.16f), 0.08f, solid(dark, 0.08f));
            break;
    }
}

// The base is the dark shade up to tier 5 and the body colour from tier 6 on, while the ring
// starts at tier 5. So tier 2 is dark with no ring, tier 5 dark with a ring, and tier 9
// body-coloured with a ring in the row's light colour, the gold.
void tankTurret(ArtCanvas& c, V s, int tier) {
    const TankLook& look = kTankLooks[tier];
    glm::vec4 dark = rgb(look.dark), light = rgb(look.light);
    float r = s.x * 0.5f;
    c.circle(V(0), r * 0.92f, solid(tier >= 6 ? rgb(look.body) : dark));
    // The later bands wear a ring round the hatch; the elite's is gold.
    if (tier >= 5) c.ring(V(0), r * 0.62f, 0.08f, flat(tier == 9 ? light : mix(dark, light, 0.5f)));
    c.circle(V(-r * 0.15f, r * 0.1f), r * 0.42f, solid(mix(dark, light, 0.45f), 0.08f));
}

// The two unnamed ints are the frame and the frame count. A still picture has no use for them but
// must take them, as the table holds one function type for its drawings.
void tankBarrel(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    c.roundRect(V(0, 0), V(h.x * 0.5f, h.y * 0.95f), 0.06f, solid(rgb(0x3b2b2b)));
    c.roundRect(V(0, h.y * 0.8f), V(h.x * 0.75f, h.y * 0.15f), 0.05f, solid(rgb(0x2a1f1f)));
}

void heroHull(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    // The hero lies along x, so the treads run that way and the nose is at +h.x. The tracks get
    // 0.92 of the half length, 2.02 of 2.2 units, and so end short of the nose.
    treads(c, V(h.x * 0.92f, h.y), 0.72f, true);
    // The hull points the way it drives: to the right, mirrored when it turns.
    std::vector<V> hull{{-h.x + 0.4f, -h.y + 0.55f},
                        {h.x - 1.0f, -h.y + 0.55f},
                        {h.x, 0},
                        {h.x - 1.0f, h.y - 0.55f},
                        {-h.x + 0.4f, h.y - 0.55f}};
    c.polygon(hull, solid(kHero));
    std::vector<V> prow{{h.x - 1.25f, -h.y + 0.8f}, {h.x - 0.45f, 0}, {h.x - 1.25f, h.y - 0.8f}};
    c.polygon(prow, solid(kHeroLight, 0.08f));
    c.roundRect(V(-h.x + 0.85f, 0), V(0.3f, h.y - 0.85f), 0.08f, solid(kHeroDark, 0.08f));
}

void heroTurret(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.circle(V(0), r * 0.92f, solid(kHeroLight));
    c.ring(V(0), r * 0.62f, 0.1f, flat(mix(kHeroLight, kHero, 0.5f)));
    c.circle(V(0), r * 0.3f, solid(kHero, 0.08f));
    c.circle(V(-r * 0.35f, r * 0.35f), r * 0.16f, flat(rgb(0xffffff, 0.7f)));
}

void heroBarrel(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    c.roundRect(V(0, 0), V(h.x * 0.55f, h.y * 0.95f), 0.06f, solid(kHeroDark));
    c.line(V(-h.x * 0.15f, -h.y * 0.8f), V(-h.x * 0.15f, h.y * 0.7f), 0.07f,
           mix(kHeroDark, kHeroLight, 0.6f));
    c.roundRect(V(0, h.y * 0.82f), V(h.x * 0.8f, h.y * 0.14f), 0.05f, solid(rgb(0x1a2f5a)));
}

void bloodShield(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.circle(V(0), r * 0.95f, flat(rgb(0xe53935, 0.16f)));
    c.ring(V(0), r * 0.93f, 0.16f, flat(rgb(0xff5252, 0.85f)));
    // The cells set a line and no fill. Six hexagons sit round the middle with a corner turned
    // outwards: 0.62 + 0.3 = 0.92 of r, so they just reach the rim ring placed at 0.93.
    // Neighbouring cells come within 0.02 of r of each other, corner to corner.
    Paint cells;
    cells.line = rgb(0xff8a80, 0.35f);
    cells.width = 0.07f;
    for (V p : regular(V(0), r * 0.62f, 6, kPi / 6))
        c.polygon(regular(p, r * 0.3f, 6, kPi / 6), cells);
    c.glow(V(-r * 0.4f, r * 0.45f), r * 0.35f, rgb(0xffffff, 0.35f));
}

// Nine bosses: one body plan each, in a colour unlike the crowd they come with (boss k comes
// at stage 10k, with the crowd of that band) and unlike the heroes' blue.
constexpr std::uint32_t kBossColours[9] = {0x8e24aa, 0xd32f2f, 0xf4511e, 0xb0bec5, 0xd81b60,
                                           0xffb300, 0xab47bc, 0xfdd835, 0x00bcd4};

// kind runs from 1 to 9 and picks row kind - 1 of the colours; 9 takes the default case. The dark
// and light shades are derived from the one body colour, 45% of the way to ink and 35% of the way
// to white, so a new colour in the table carries through to the shaded parts.
void bossBody(ArtCanvas& c, V s, int kind) {
    V h = s * 0.5f;
    const std::uint32_t* colours = kBossColours;
    glm::vec4 body = rgb(colours[kind - 1]);
    glm::vec4 dark = mix(body, kInk, 0.45f);
    glm::vec4 light = mix(body, kWhite, 0.35f);
    switch (kind) {
        case 1:  // the heavy: wide tracks and a boxed hull
            treads(c, h, 1.1f, false);
            c.roundRect(V(0), V(h.x - 0.8f, h.y - 0.3f), 0.3f, solid(body));
            c.roundRect(V(0, h.y * 0.45f), V(h.x - 1.4f, 0.35f), 0.12f, solid(light));
            c.roundRect(V(0, -h.y * 0.5f), V(h.x - 1.5f, 0.3f), 0.12f, solid(dark));
            break;
        case 2: {  // the hover: a diamond on four fans
            // The fans go first, so that the diamond covers their inner parts.
            for (V f : {V(-h.x * 0.6f, h.y * 0.55f), V(h.x * 0.6f, h.y * 0.55f),
                        V(-h.x * 0.6f, -h.y * 0.55f), V(h.x * 0.6f, -h.y * 0.55f)}) {
                c.circle(f, h.y * 0.36f, solid(kSteel));
                c.ring(f, h.y * 0.24f, 0.1f, flat(kSteelLight));
            }
            c.polygon({{0, h.y * 0.95f}, {-h.x * 0.75f, 0}, {0, -h.y * 0.95f}, {h.x * 0.75f, 0}},
                      solid(body));
            c.polygon({{0, h.y * 0.55f}, {-h.x * 0.35f, 0}, {0, -h.y * 0.4f}, {h.x * 0.35f, 0}},
                      solid(light));
            break;
        }
        case 3: {  // the fortress: a round keep ringed with studs
            // The inner radius turns twelve points into 24 that swing between 0.98 and 0.84 of
            // h.x, which gives the wall its teeth; the disc at 0.8 then covers the middle.
            c.polygon(regular(V(0), h.x * 0.98f, 12, 0, h.x * 0.84f), solid(dark));
            c.circle(V(0), h.x * 0.8f, solid(body));
            for (V p : regular(V(0), h.x * 0.62f, 10)) c.circle(p, 0.2f, solid(light, 0.06f));
            c.circle(V(0), h.x * 0.38f, solid(dark));
            break;
        }
        case 4: {  // the wedge: an arrowhead with side pods
            c.polygon({{0, h.y}, {-h.x, -h.y * 0.8f}, {0, -h.y * 0.45f}, {h.x, -h.y * 0.8f}},
                      solid(body));
            for (float side : {-1.0f, 1.0f})
                c.roundRect(V(side * h.x * 0.55f, -h.y * 0.35f), V(0.45f, 0.9f), 0.2f, solid(dark));
            c.polygon({{0, h.y * 0.6f}, {-h.x * 0.3f, -h.y * 0.2f}, {h.x * 0.3f, -h.y * 0.2f}},
                      solid(light));
            break;
        }
        case 5:  // the twin: two turrets on one hull
            treads(c, h, 0.9f, false);
            c.roundRect(V(0), V(h.x - 0.65f, h.y - 0.25f), 0.4f, solid(body));
            for (float side : {-1.0f, 1.0f}) {
                c.circle(V(side * h.x * 0.36f, h.y * 0.1f), h.y * 0.32f, solid(dark));
                c.circle(V(side * h.x * 0.36f, h.y * 0.1f), h.y * 0.14f, solid(light, 0.06f));
            }
            break;
        case 6: {  // the walker: six legs round a body
            for (int i = 0; i < 6; ++i) {
                // i % 3 gives angles of 36, 90 and 144 degrees from the front, and side mirrors
                // them for the second three, so the legs come in matching pairs.
                float a = kPi * (0.2f + 0.3f * static_cast<float>(i % 3));
                float side = i < 3 ? 1.0f : -1.0f;
                V knee(side * std::sin(a) * h.x * 0.7f, std::cos(a) * h.y * 0.75f);
                V foot(side * std::sin(a) * h.x * 0.98f, std::cos(a) * h.y * 0.95f);
                // line() takes one colour and no outline, so a limb is drawn twice: 0.42 wide in
                // ink, then 0.24 wide in the dark shade, which leaves a rim of 0.09 on both sides.
                // The body is drawn after the legs and hides where they meet at the centre.
                c.line(V(0), knee, 0.42f, kInk);
                c.line(V(0), knee, 0.24f, dark);
                c.line(knee, foot, 0.3f, kInk);
                c.line(knee, foot, 0.16f, dark);
            }
            c.ellipse(V(0), V(h.x * 0.5f, h.y * 0.6f), solid(body));
            c.ellipse(V(0, h.y * 0.2f), V(h.x * 0.25f, h.y * 0.22f), solid(light));
            break;
        }
        case 7: {  // the dome: fins round a glass dome
            // V(p.y, -p.x) is p turned by a quarter, so a fin's base spreads 0.18 of p's length to
            // both sides, at 0.55 of the way out. The round body, drawn next with a radius of 0.7
            // of h.x, covers that base, while the tips at 0.95 stand clear of it.
            for (V p : regular(V(0), h.x * 0.95f, 8))
                c.polygon({p, p * 0.55f + V(p.y, -p.x) * 0.18f, p * 0.55f - V(p.y, -p.x) * 0.18f},
                          solid(dark));
            c.circle(V(0), h.x * 0.7f, solid(body));
            c.circle(V(0), h.x * 0.42f, solid(rgb(0xb2ebf2)));
            c.glow(V(-h.x * 0.15f, h.x * 0.15f), h.x * 0.3f, rgb(0xffffff, 0.7f));
            break;
        }
        case 8: {  // the striker: a delta striped like a warning
            std::vector<V> delta{{0, h.y}, {-h.x, -h.y * 0.9f}, {h.x, -h.y * 0.9f}};
            c.polygon(delta, solid(body));
            // Four stripes, at t = -0.6, -0.25, 0.1 and 0.45. The factor 1 - t shortens them
            // toward the nose, from a half length of 0.8 of h.x to 0.275, so they stay inside the
            // delta's sloping sides.
            for (float t = -0.6f; t < 0.5f; t += 0.35f)
                c.line(V(-h.x * 0.5f * (1 - t), t * h.y - 0.2f),
                       V(h.x * 0.5f * (1 - t), t * h.y - 0.2f), 0.22f, kInk);
            c.circle(V(0, -h.y * 0.1f), h.y * 0.2f, solid(dark));
            break;
        }
        default: {  // the last: a carrier armoured all round, turrets at the corners
            c.roundRect(V(0), V(h.x * 0.98f, h.y * 0.9f), 0.5f, solid(dark));
            c.roundRect(V(0), V(h.x * 0.78f, h.y * 0.7f), 0.35f, solid(body));
            for (V p : {V(-h.x * 0.7f, h.y * 0.6f), V(h.x * 0.7f, h.y * 0.6f),
                        V(-h.x * 0.7f, -h.y * 0.6f), V(h.x * 0.7f, -h.y * 0.6f)})
                c.circle(p, 0.55f, solid(light));
            c.roundRect(V(0), V(h.x * 0.3f, h.y * 0.35f), 0.15f, solid(mix(dark, kInk, 0.4f)));
            break;
        }
    }
}

void bossMortar(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    c.roundRect(V(0, -h.y * 0.1f), V(h.x * 0.7f, h.y * 0.85f), 0.12f, solid(rgb(0x37474f)));
    c.roundRect(V(0, h.y * 0.7f), V(h.x * 0.9f, h.y * 0.2f), 0.08f, solid(rgb(0x263238)));
}

void bossCore(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.circle(V(0), r * 0.85f, solid(rgb(0xffffff, 0.55f)));
    c.glow(V(0), r * 0.75f, rgb(0xfff59d, 0.9f));
}

// A boss stands in a ring of warning light, so it reads as the boss in any crowd.
void bossAura(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.glow(V(0), r * 0.98f, rgb(0xff1744, 0.5f));
    c.ring(V(0), r * 0.84f, r * 0.06f, flat(rgb(0xffd740, 0.95f)));
    for (V p : regular(V(0), r * 0.84f, 12)) c.circle(p, r * 0.06f, flat(rgb(0xfff8e1)));
    c.ring(V(0), r * 0.7f, r * 0.025f, flat(rgb(0xff5252, 0.7f)));
}

// ---- Companions ----

// The companions are built like the heroes, in their blue, each on a small hover pad with
// its own emblem and accent: gold, hit points, mana, healing, mana back, experience.
void companion(ArtCanvas& c, V s, int choice) {
    // choice runs from 0 to 6 and also indexes accents, so it must stay in that range. With 0, no
    // emblem is chosen and the body is steel instead of blue. The thrusters reach 0.72 + 0.24 =
    // 0.96 of r and go down first, so the body at 0.62 hides their inner parts.
    float r = s.x * 0.5f;
    const std::uint32_t accents[7] = {0x90a4ae, 0xffd54f, 0xef5350, 0x7e57c2,
                                      0x66bb6a, 0x29b6f6, 0xffa726};
    glm::vec4 accent = rgb(accents[choice]);
    // Four little thrusters round a round body.
    for (V p : regular(V(0), r * 0.72f, 4, kPi / 4)) {
        c.circle(p, r * 0.24f, solid(kHeroDark, 0.07f));
        c.circle(p, r * 0.11f, flat(mix(accent, kWhite, 0.3f)));
    }
    c.circle(V(0), r * 0.62f, solid(choice == 0 ? kSteel : kHero));
    c.ring(V(0), r * 0.5f, 0.08f, flat(accent));
    c.circle(V(0), r * 0.38f, solid(kHeroLight, 0.06f));
    V e(0, -0.02f);
    // The unit the emblems are built from. With r = 1.5 it is 0.39, and the furthest emblem points
    // lie 1.1 k = 0.43 out, inside the lens of radius 0.38 r = 0.57.
    float k = r * 0.26f;
    switch (choice) {
        case 1:  // a gold coin
            c.circle(e, k, solid(kGold, 0.06f));
            c.roundRect(e, V(k * 0.18f, k * 0.55f), 0.03f, flat(kGoldDark));
            break;
        case 2: {  // a heart
            // Flat paint for the three parts, as outlines would cut across the heart where the
            // circles and the triangle overlap. The drop of mana below is joined in the same way.
            c.circle(e + V(-k * 0.45f, k * 0.25f), k * 0.5f, flat(rgb(0xe53935)));
            c.circle(e + V(k * 0.45f, k * 0.25f), k * 0.5f, flat(rgb(0xe53935)));
            c.polygon({e + V(-k * 0.92f, k * 0.12f), e + V(k * 0.92f, k * 0.12f), e + V(0, -k)},
                      flat(rgb(0xe53935)));
            break;
        }
        case 3:  // a mana crystal
            c.polygon({e + V(0, k * 1.1f), e + V(-k * 0.65f, 0), e + V(0, -k * 1.1f),
                       e + V(k * 0.65f, 0)},
                      solid(rgb(0x9575cd), 0.05f));
            break;
        case 4:  // a healing cross
            c.roundRect(e, V(k * 0.3f, k * 0.95f), 0.03f, flat(rgb(0x43a047)));
            c.roundRect(e, V(k * 0.95f, k * 0.3f), 0.03f, flat(rgb(0x43a047)));
            break;
        case 5:  // a drop of mana
            c.circle(e + V(0, -k * 0.3f), k * 0.62f, flat(rgb(0x039be5)));
            c.polygon(
                {e + V(-k * 0.54f, -k * 0.1f), e + V(k * 0.54f, -k * 0.1f), e + V(0, k * 1.1f)},
                flat(rgb(0x039be5)));
            break;
        case 6:  // a star of experience
            c.polygon(regular(e, k * 1.1f, 5, 0, k * 0.45f), flat(rgb(0xfb8c00)));
            break;
        default:  // none chosen: a dark lens
            c.circle(e, k * 0.7f, flat(kInk));
            break;
    }
    c.circle(V(-r * 0.22f, r * 0.22f), r * 0.08f, flat(rgb(0xffffff, 0.7f)));
}

// ---- Shots ----

void knife(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    c.polygon(
        {{0, h.y}, {-h.x * 0.9f, -h.y * 0.25f}, {0, -h.y * 0.45f}, {h.x * 0.9f, -h.y * 0.25f}},
        solid(rgb(0xcfd8dc), 0.08f));
    c.polygon({{0, h.y * 0.9f}, {-h.x * 0.35f, -h.y * 0.2f}, {0, -h.y * 0.35f}},
              flat(rgb(0xffffff, 0.85f)));
    c.roundRect(V(0, -h.y * 0.5f), V(h.x * 0.8f, h.y * 0.06f), 0.03f, solid(kGoldDark, 0.06f));
    c.roundRect(V(0, -h.y * 0.75f), V(h.x * 0.25f, h.y * 0.2f), 0.05f, solid(kBark, 0.06f));
}

void knifeTrail(ArtCanvas& c, V s, int, int) {
    c.glow(V(0), s.x * 0.5f, rgb(0xe1f5fe, 0.7f));
}

void tracer(ArtCanvas& c, V s, glm::vec4 glowColour, glm::vec4 core) {
    V h = s * 0.5f;
    // The glow's radius comes from the length and not the width: 0.55 units for a bullet that is
    // just 0.3 wide. The light spills past the shot's own size, so the table gives the bullet a
    // canvas 2.4 times its width.
    c.glow(V(0, h.y * 0.1f), h.y * 1.0f, glowColour);
    c.roundRect(V(0), V(h.x * 0.55f, h.y * 0.9f), h.x * 0.5f, solid(core, 0.05f));
    c.roundRect(V(0, h.y * 0.25f), V(h.x * 0.25f, h.y * 0.55f), h.x * 0.25f,
                flat(rgb(0xffffff, 0.9f)));
}

void bullet(ArtCanvas& c, V s, int, int) {
    tracer(c, s, rgb(0xffe082, 0.55f), rgb(0xfff59d));
}

// Enemy shots are bright with a dark rim, so they read on the grass, the earth and every
// difficulty's tint alike.
void tankShell(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    c.glow(V(0, h.y * 0.1f), h.y * 0.95f, rgb(0xff3d00, 0.5f));
    c.roundRect(V(0), V(h.x * 0.62f, h.y * 0.88f), h.x * 0.6f, solid(rgb(0xffeb3b), 0.07f));
    c.roundRect(V(0, h.y * 0.25f), V(h.x * 0.28f, h.y * 0.5f), h.x * 0.28f, flat(kWhite));
}

void fireball(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    // Glow and flame reach beyond r, to 1.25 and 1.2. They rely on the pad of 1.5 by 1.7 in the
    // table; a tighter one would cut them off at the canvas edge.
    c.glow(V(0), r * 1.25f, rgb(0xff6f00, 0.6f));
    // Flame tongues trail behind: the ball flies along its up axis.
    c.polygon({{-r * 0.7f, -r * 0.1f}, {0, -r * 1.2f}, {r * 0.7f, -r * 0.1f}}, flat(kFire));
    c.circle(V(0, r * 0.05f), r * 0.72f, solid(kFire, 0.08f));
    c.circle(V(0, r * 0.15f), r * 0.45f, flat(kFireLight));
    c.circle(V(-r * 0.1f, r * 0.25f), r * 0.2f, flat(rgb(0xffffff, 0.9f)));
}

void burningArea(ArtCanvas& c, V s, int frame, int frames) {
    float r = s.x * 0.5f;
    c.circle(V(0), r * 0.95f, flat(rgb(0x3e2723, 0.35f)));
    c.glow(V(0), r * 0.95f, rgb(0xff5722, 0.45f));
    // Divided by the frame count and not by one less: four frames give 0, 0.25, 0.5 and 0.75, and
    // the next step is 0 again, so the loop closes with no doubled frame.
    float phase = static_cast<float>(frame) / static_cast<float>(frames);
    for (int i = 0; i < 9; ++i) {
        // 2.4 radians is close to the golden angle, so the nine flames spread round without lining
        // up. The distance, 0.2 to 0.8 of r, comes from hash() of the index alone, so a flame
        // stays in its place from frame to frame and just its size changes.
        float a = static_cast<float>(i) * 2.4f;
        float d = r * (0.2f + 0.6f * hash(static_cast<float>(i), 3.0f));
        V p(std::cos(a) * d, std::sin(a) * d);
        // Swings between 0.4 and 1.0. The hash added to the phase starts the flames at different
        // points of the swing, so they do not pulse together.
        float flick = 0.7f + 0.3f * std::sin((phase + hash(static_cast<float>(i), 7.0f)) * 2 * kPi);
        float f = r * 0.22f * flick;
        c.polygon({p + V(-f * 0.6f, -f * 0.4f), p + V(0, f * 1.4f), p + V(f * 0.6f, -f * 0.4f)},
                  flat(rgb(0xff7a1a, 0.9f)));
        c.circle(p, f * 0.55f, flat(rgb(0xffca28, 0.9f)));
    }
}

void iceSpike(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    c.glow(V(0), h.y, rgb(0x80deea, 0.35f));
    c.polygon({{0, h.y}, {-h.x * 0.8f, -h.y * 0.5f}, {0, -h.y}, {h.x * 0.8f, -h.y * 0.5f}},
              solid(kIce, 0.07f));
    c.polygon({{0, h.y * 0.95f}, {-h.x * 0.35f, -h.y * 0.4f}, {0, -h.y * 0.8f}},
              flat(rgb(0xffffff, 0.8f)));
}

void manaOrb(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.glow(V(0), r, rgb(0xb388ff, 0.7f));
    c.circle(V(0), r * 0.5f, solid(kMagic, 0.08f));
    c.ring(V(0), r * 0.3f, 0.08f, flat(rgb(0xede7f6, 0.9f)));
    c.circle(V(-r * 0.15f, r * 0.18f), r * 0.12f, flat(kWhite));
}

void reflectPulse(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.glow(V(0), r, rgb(0xce93d8, 0.4f));
    c.ring(V(0), r * 0.78f, r * 0.14f, flat(rgb(0xb266ff, 0.95f)));
    c.ring(V(0), r * 0.5f, r * 0.06f, flat(rgb(0xe1bee7, 0.8f)));
}

void bossShell(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    // This shell lies along x with its bright core toward +x, unlike the knife and the bullet,
    // which point up their pictures.
    c.glow(V(0), h.x, rgb(0xff3d00, 0.55f));
    c.roundRect(V(0), V(h.x * 0.8f, h.y * 0.7f), h.y * 0.6f, solid(rgb(0xff7043), 0.09f));
    c.roundRect(V(h.x * 0.2f, 0), V(h.x * 0.45f, h.y * 0.42f), h.y * 0.4f, flat(rgb(0xffeb3b)));
    c.circle(V(h.x * 0.35f, h.y * 0.05f), h.y * 0.2f, flat(kWhite));
}

// ---- Effects ----

void muzzleFlash(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.glow(V(0), r, rgb(0xffcc80, 0.8f));
    c.polygon(regular(V(0), r * 0.85f, 7, 0, r * 0.35f), flat(rgb(0xffe082, 0.95f)));
    c.circle(V(0), r * 0.28f, flat(kWhite));
}

void hitFlash(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.glow(V(0), r, rgb(0xffffff, 0.6f));
    // Two four-pointed stars, the longer one turned by 45 degrees, make an eight-pointed flash.
    // The small inner radii keep the rays thin.
    c.polygon(regular(V(0), r * 0.95f, 4, kPi / 4, r * 0.2f), flat(rgb(0xfffde7, 0.95f)));
    c.polygon(regular(V(0), r * 0.6f, 4, 0, r * 0.15f), flat(rgb(0xffffff)));
}

void explosion(ArtCanvas& c, V s, int frame, int frames) {
    float r = s.x * 0.5f;
    // Runs from 0 on the first frame to 1 on the last; max() keeps a one-frame picture from
    // dividing by zero. With eight frames, frame 4 gives t = 0.57, a size factor of 0.87 and a
    // fade of 0.51. The square root makes the blast open fast and then slow down.
    float t = static_cast<float>(frame) / static_cast<float>(std::max(1, frames - 1));
    float grow = 0.45f + 0.55f * std::sqrt(t);
    float fade = 1.0f - t * 0.85f;
    // Smoke rises round the fire as it burns out.
    for (int i = 0; i < 7; ++i) {
        // Smoke comes first, so the fire lies over it. The 0.4 + t in its alpha works against the
        // fade: 0.22 on the first frame, 0.27 on frame 4 and 0.12 on the last, so the smoke
        // thickens before it goes.
        float a = static_cast<float>(i) * 0.9f + 0.3f;
        V p = V(std::cos(a), std::sin(a)) * r * 0.45f * grow;
        c.circle(p, r * (0.25f + 0.2f * t) * grow, flat(rgb(0x424242, 0.55f * fade * (0.4f + t))));
    }
    // Multiplying by (1, 1, 1, fade) lowers the alpha and leaves the colour to the blend from
    // orange to brown.
    c.glow(V(0), r * grow, mix(rgb(0xffab40), rgb(0x6d4c41), t) * glm::vec4(1, 1, 1, fade));
    c.polygon(regular(V(0), r * 0.8f * grow, 9, 0.3f, r * 0.45f * grow),
              flat(mix(rgb(0xff9100), rgb(0x8d3b1a), t) * glm::vec4(1, 1, 1, fade)));
    // The hot core shrinks by 1 - t and is dropped from t = 0.7 on; of eight frames, 0 to 4 show
    // it.
    if (t < 0.7f) c.circle(V(0), r * 0.38f * grow * (1 - t), flat(rgb(0xfff8e1, fade)));
}

void spark(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.glow(V(0), r, rgb(0xffcc80, 0.9f));
    c.circle(V(0), r * 0.35f, flat(rgb(0xfffde7)));
}

void coin(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.circle(V(0), r * 0.9f, solid(kGold, 0.09f));
    c.ring(V(0), r * 0.62f, 0.08f, flat(kGoldDark));
    c.roundRect(V(0), V(r * 0.12f, r * 0.36f), 0.05f, flat(kGoldDark));
    c.circle(V(-r * 0.35f, r * 0.35f), r * 0.14f, flat(rgb(0xffffff, 0.8f)));
}

void bar(ArtCanvas& c, V s, int, int) {
    c.roundRect(V(0), s * 0.5f, 0.0f, flat(kWhite));
}

// ---- The ground's furniture ----

void road(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    c.roundRect(V(0), V(h.x, h.y * 0.95f), h.y * 0.5f, flat(rgb(0x6d4c41)));
    for (float side : {-1.0f, 1.0f})
        c.line(V(-h.x + 0.3f, side * h.y * 0.45f), V(h.x - 0.3f, side * h.y * 0.45f), 0.08f,
               rgb(0x4e342e));
    // A pebble comes at steps of 1.6 units, moved up or down by at most 0.15, which keeps its
    // centre between the two ruts at 0.18 either side of the middle.
    for (float x = -h.x + 0.8f; x < h.x; x += 1.6f)
        c.circle(V(x, hash(x, 1.0f) * 0.3f - 0.15f), 0.09f, flat(rgb(0x8d6e63)));
}

void enemyBase(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    c.roundRect(V(0), V(h.x, h.y), 0.3f, solid(rgb(0x4e3434)));
    c.roundRect(V(0, -h.y * 0.15f), V(h.x * 0.45f, h.y * 0.7f), 0.1f, solid(rgb(0x2b2020)));
    for (float y = -h.y * 0.7f; y < h.y * 0.5f; y += 0.35f)
        c.line(V(-h.x * 0.42f, y), V(h.x * 0.42f, y), 0.07f, rgb(0x4a3a3a));
    for (float x : {-h.x * 0.75f, h.x * 0.75f}) {
        c.circle(V(x, 0), 0.35f, solid(rgb(0xd32f2f), 0.08f));
        c.glow(V(x, 0), 0.6f, rgb(0xff5252, 0.5f));
    }
}

void bossPad(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.ring(V(0), r * 0.8f, r * 0.12f, flat(rgb(0xffca28, 0.8f)));
    c.polygon(regular(V(0), r * 0.45f, 4, 0), flat(rgb(0xffca28, 0.6f)));
}

void entryTrack(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    c.roundRect(V(0), V(h.x, h.y * 0.8f), h.y * 0.5f, flat(rgb(0x6d5a45, 0.55f)));
    for (float x = -h.x + 0.4f; x < h.x; x += 0.7f)
        for (float y : {-h.y * 0.35f, h.y * 0.35f})
            c.line(V(x, y - 0.25f), V(x + 0.1f, y + 0.25f), 0.12f, rgb(0x4e3f30, 0.5f));
}

void treeBroadleaf(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.circle(V(0.15f, -0.15f) * r, r * 0.92f, flat(rgb(0x000000, 0.25f)));  // shade on the grass
    // The six outlined clumps are followed by a flat disc of the same green, which paints over the
    // outlines in the middle so that they read as one crown. The highlights gather up and to the
    // left, opposite the shade.
    for (V p : regular(V(0), r * 0.45f, 6, 0.4f)) c.circle(p, r * 0.48f, solid(kLeaf));
    c.circle(V(0), r * 0.55f, flat(kLeaf));
    for (V p : regular(V(-r * 0.15f, r * 0.15f), r * 0.28f, 4, 0.8f))
        c.circle(p, r * 0.25f, flat(kLeafLight));
}

void treePine(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    c.circle(V(0.12f, -0.12f) * r, r * 0.8f, flat(rgb(0x000000, 0.25f)));
    // Three stacked stars. The middle one is turned by 0.39 radians, about half the 45 degree step
    // between eight points, so its points fall between those of the star below.
    c.polygon(regular(V(0), r * 0.95f, 8, 0, r * 0.55f), solid(kLeafDark));
    c.polygon(regular(V(0), r * 0.65f, 8, 0.39f, r * 0.38f), solid(rgb(0x2e7d32), 0.08f));
    c.polygon(regular(V(0), r * 0.36f, 6, 0, r * 0.2f), flat(rgb(0x43a047)));
    c.circle(V(0), r * 0.1f, flat(kBark));
}

void treeShrub(ArtCanvas& c, V s, int, int) {
    float r = s.x * 0.5f;
    V spots[] = {V(-0.3f, -0.13f), V(0.3f, -0.13f), V(0, 0.27f), V(0, 0)};
    // Clumps and highlights need separate passes: in one loop the middle clump, drawn last, would
    // cover part of the highlight on the right one.
    for (V p : spots) c.circle(p * r * 1.8f, r * 0.36f, solid(rgb(0x558b2f)));
    for (V p : spots) c.circle(p * r * 1.8f + V(-0.08f, 0.08f) * r, r * 0.2f, flat(rgb(0x7cb342)));
    for (int i = 0; i < 5; ++i)
        c.circle(V(hash(static_cast<float>(i), 2) - 0.5f, hash(static_cast<float>(i), 5) - 0.5f) *
                     r * 1.2f,
                 r * 0.06f, flat(rgb(0xef5350)));  // berries
}

// ---- The economy ----

void castle(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    // Sets merlons 0.4 wide at steps of 0.8 for as long as a whole one fits; the 0.01 allows for
    // rounding. The 4.9 unit wall gets six, from -2.45 to 1.95, and the right tower, which begins
    // at 1.93 and is drawn later, hides the bare end. A tower 1.4 wide gets two.
    auto crenels = [&](float x0, float x1, float y) {
        for (float x = x0; x + 0.4f <= x1 + 0.01f; x += 0.8f)
            c.roundRect(V(x + 0.2f, y + 0.2f), V(0.2f, 0.22f), 0.02f, solid(kStone, 0.08f));
    };
    c.roundRect(V(0, -h.y * 0.2f), V(h.x * 0.7f, h.y * 0.55f), 0.05f, solid(kStone));
    crenels(-h.x * 0.7f, h.x * 0.7f, h.y * 0.35f);
    for (float side : {-1.0f, 1.0f}) {
        c.roundRect(V(side * h.x * 0.75f, -h.y * 0.05f), V(h.x * 0.2f, h.y * 0.75f), 0.05f,
                    solid(kStoneDark));
        crenels(side * h.x * 0.75f - h.x * 0.2f, side * h.x * 0.75f + h.x * 0.2f, h.y * 0.7f);
        c.roundRect(V(side * h.x * 0.75f, h.y * 0.2f), V(0.12f, 0.3f), 0.1f, flat(kInk));
    }
    c.roundRect(V(0, -h.y * 0.5f), V(h.x * 0.18f, h.y * 0.3f), h.x * 0.15f, solid(kEarthDark));
    c.line(V(0, h.y * 0.35f), V(0, h.y * 0.95f), 0.1f, kInk);
    c.polygon({{0, h.y * 0.95f}, {h.x * 0.3f, h.y * 0.83f}, {0, h.y * 0.7f}}, solid(kHero, 0.06f));
}

void mine(ArtCanvas& c, V s, int, int) {
    V h = s * 0.5f;
    c.polygon({{-h.x, -h.y * 0.9f},
               {-h.x * 0.55f, h.y * 0.3f},
               {-h.x * 0.1f, h.y * 0.8f},
               {h.x * 0.4f, h.y * 0.55f},
               {h.x, -h.y * 0.9f}},
              solid(kEarth));
    c.polygon({{-h.x * 0.5f, h.y * 0.2f}, {-h.x * 0.1f, h.y * 0.7f}, {h.x * 0.2f, h.y * 0.5f}},
              flat(rgb(0xa1887f)));
    // The opening goes first and the timber frame over its edges: the posts stand at 0.3 of h.x,
    // against an opening that reaches 0.28 to either side, and the lintel crosses both last.
    c.roundRect(V(0, -h.y * 0.45f), V(h.x * 0.28f, h.y * 0.45f), h.x * 0.2f, solid(rgb(0x3e2723)));
    c.line(V(-h.x * 0.3f, -h.y * 0.9f), V(-h.x * 0.3f, h.y * 0.05f), 0.18f, rgb(0xa1662f));
    c.line(V(h.x * 0.3f, -h.y * 0.9f), V(h.x * 0.3f, h.y * 0.05f), 0.18f, rgb(0xa1662f));
    c.line(V(-h.x * 0.38f, h.y * 0.05f), V(h.x * 0.38f, h.y * 0.05f), 0.2f, rgb(0xa1662f));
    for (V p : {V(-h.x * 0.6f, -h.y * 0.5f), V(h.x * 0.55f, -h.y * 0.3f),
                V(h.x * 0.15f, h.y * 0.4f), V(-h.x * 0.45f, -h.y * 0.1f)})
        c.polygon(regular(p, 0.32f, 5, 0.3f), solid(kGold, 0.06f));
}

// kind 0 is an empty grey cart, 1 a brown one heaped with gold, 2 a brown one with a little spoil.
// The load is drawn before the tub, which then hides its lower part, so the load seems to lie
// inside.
void cart(ArtCanvas& c, V s, int kind) {
    V h = s * 0.5f;
    if (kind == 1) {  // a heap of gold over the rim
        c.ellipse(V(0, h.y * 0.25f), V(h.x * 0.75f, h.y * 0.5f), solid(kGold, 0.07f));
        for (V p : {V(-0.35f, 0.45f), V(0.3f, 0.5f), V(0, 0.7f)})
            c.circle(V(p.x * h.x, p.y * h.y), 0.12f, flat(rgb(0xfff59d)));
    } else if (kind == 2) {  // a little spoil, no gold
        c.ellipse(V(0, h.y * 0.05f), V(h.x * 0.6f, h.y * 0.25f), solid(kEarthDark, 0.07f));
    }
    c.polygon({{-h.x * 0.9f, h.y * 0.15f},
               {h.x * 0.9f, h.y * 0.15f},
               {h.x * 0.7f, -h.y * 0.5f},
               {-h.x * 0.7f, -h.y * 0.5f}},
              solid(kind == 0 ? kStoneDark : rgb(0x8d6e63)));
    c.line(V(-h.x * 0.8f, -h.y * 0.05f), V(h.x * 0.8f, -h.y * 0.05f), 0.08f, kInk);
    for (float x : {-h.x * 0.45f, h.x * 0.45f}) {
        c.circle(V(x, -h.y * 0.62f), h.y * 0.3f, solid(kTread));
        c.circle(V(x, -h.y * 0.62f), h.y * 0.1f, flat(kSteelLight));
    }
}

// One row of the table. draw is called with the canvas, the size, the frame index and the frame
// count. The canvas covers size times look.pad, so a glow or an outline may reach a little past
// size without being cut off.
struct Drawing {
    Art art;
    glm::vec2 size;  // units the picture is drawn at
    float pixelsPerUnit;
    ArtBook::Look look;
    void (*draw)(ArtCanvas&, V, int, int);
};

// Builds the Look of a table row. period is the time of the whole run and not of one frame, and a
// growth of 1 leaves scaling alone. The round flag is not set here: ArtBook::look() adds it
// afterwards.
ArtBook::Look look(glm::vec2 pad, int frames = 1, float period = 0.0f, bool loop = false,
                   bool economy = false, float growth = 1.0f) {
    ArtBook::Look l;
    l.growth = growth;
    l.pad = pad;
    l.frames = frames;
    l.period = period;
    l.loop = loop;
    l.economy = economy;
    return l;
}

// The table holds plain function pointers, which cannot carry a tier along. A template argument
// makes a separate function per tier with the common signature; turrets, bosses, companions and
// carts below use the same means.
template <int Tier>
void tank(ArtCanvas& c, V s, int, int) {
    tankHull(c, s, Tier);
}
template <int Tier>
void turret(ArtCanvas& c, V s, int, int) {
    tankTurret(c, s, Tier);
}
template <int Kind>
void boss(ArtCanvas& c, V s, int, int) {
    bossBody(c, s, Kind);
}
template <int Choice>
void companionOf(ArtCanvas& c, V s, int, int) {
    companion(c, s, Choice);
}
template <int Kind>
void cartOf(ArtCanvas& c, V s, int, int) {
    cart(c, s, Kind);
}

const std::vector<Drawing>& drawings() {
    // Built on the first call and constant from then on, which lets drawingOf() keep pointers to
    // the rows. Lookup does not depend on the row order, as the Art in a row decides its slot. The
    // third field is pixels per unit: a tank hull of 2.4 by 2.8 with a pad of 1.08 by 1.06 at 24
    // becomes 63 by 72 pixels. The short bullet gets 56 a unit, the 54 unit entry track 8.
    static const std::vector<Drawing> all = {
        {Art::Road, {36, 0.8f}, 12, look({1.0f, 1.6f}, 1, 0, false, true), road},
        {Art::EnemyBase, {10, 3}, 20, look({1.0f, 1.0f}), enemyBase},
        {Art::BossPad, {2, 2}, 24, look({1.4f, 1.4f}), bossPad},
        {Art::EntryTrack, {54, 4}, 8, look({1.0f, 1.0f}), entryTrack},
        {Art::TreeBroadleaf, {3.2f, 3.2f}, 24, look({1.15f, 1.15f}), treeBroadleaf},
        {Art::TreePine, {3.4f, 3.4f}, 24, look({1.1f, 1.1f}), treePine},
        {Art::TreeShrub, {3.2f, 3.2f}, 24, look({1.1f, 1.1f}), treeShrub},
        {Art::TankHull, {2.4f, 2.8f}, 24, look({1.08f, 1.06f}), tank<0>},
        {Art::TankHull2, {2.4f, 2.8f}, 24, look({1.08f, 1.06f}), tank<1>},
        {Art::TankHull3, {2.4f, 2.8f}, 24, look({1.08f, 1.06f}), tank<2>},
        {Art::TankHull4, {2.4f, 2.8f}, 24, look({1.08f, 1.06f}), tank<3>},
        {Art::TankHull5, {2.4f, 2.8f}, 24, look({1.08f, 1.06f}), tank<4>},
        {Art::TankHull6, {2.4f, 2.8f}, 24, look({1.08f, 1.06f}), tank<5>},
        {Art::TankHull7, {2.4f, 2.8f}, 24, look({1.08f, 1.06f}), tank<6>},
        {Art::TankHull8, {2.4f, 2.8f}, 24, look({1.08f, 1.06f}), tank<7>},
        {Art::TankHull9, {2.4f, 2.8f}, 24, look({1.08f, 1.06f}), tank<8>},
        {Art::TankHull10, {2.4f, 2.8f}, 24, look({1.08f, 1.06f}), tank<9>},
        {Art::TankTurret, {1.4f, 1.4f}, 28, look({1.1f, 1.1f}), turret<0>},
        {Art::TankTurret2, {1.4f, 1.4f}, 28, look({1.1f, 1.1f}), turret<1>},
        {Art::TankTurret3, {1.4f, 1.4f}, 28, look({1.1f, 1.1f}), turret<2>},
        {Art::TankTurret4, {1.4f, 1.4f}, 28, look({1.1f, 1.1f}), turret<3>},
        {Art::TankTurret5, {1.4f, 1.4f}, 28, look({1.1f, 1.1f}), turret<4>},
        {Art::TankTurret6, {1.4f, 1.4f}, 28, look({1.1f, 1.1f}), turret<5>},
        {Art::TankTurret7, {1.4f, 1.4f}, 28, look({1.1f, 1.1f}), turret<6>},
        {Art::TankTurret8, {1.4f, 1.4f}, 28, look({1.1f, 1.1f}), turret<7>},
        {Art::TankTurret9, {1.4f, 1.4f}, 28, look({1.1f, 1.1f}), turret<8>},
        {Art::TankTurret10, {1.4f, 1.4f}, 28, look({1.1f, 1.1f}), turret<9>},
        {Art::TankBarrel, {0.6f, 2.0f}, 28, look({1.2f, 1.05f}), tankBarrel},
        {Art::HeroHull, {4.4f, 3.0f}, 24, look({1.06f, 1.08f}), heroHull},
        {Art::HeroTurret, {2.2f, 2.2f}, 28, look({1.08f, 1.08f}), heroTurret},
        {Art::HeroBarrel, {0.6f, 2.2f}, 28, look({1.2f, 1.05f}), heroBarrel},
        {Art::BloodShield, {6, 6}, 20, look({1.05f, 1.05f}), bloodShield},
        {Art::Boss1, {5.0f, 4.0f}, 22, look({1.05f, 1.05f}), boss<1>},
        {Art::Boss2, {6.0f, 5.0f}, 22, look({1.05f, 1.05f}), boss<2>},
        {Art::Boss3, {5.5f, 5.5f}, 22, look({1.05f, 1.05f}), boss<3>},
        {Art::Boss4, {6.0f, 5.5f}, 22, look({1.05f, 1.05f}), boss<4>},
        {Art::Boss5, {6.5f, 5.0f}, 22, look({1.05f, 1.05f}), boss<5>},
        {Art::Boss6, {7.0f, 6.0f}, 22, look({1.05f, 1.05f}), boss<6>},
        {Art::Boss7, {6.5f, 6.5f}, 22, look({1.05f, 1.05f}), boss<7>},
        {Art::Boss8, {7.0f, 6.5f}, 22, look({1.05f, 1.05f}), boss<8>},
        {Art::Boss9, {8.0f, 6.0f}, 22, look({1.05f, 1.05f}), boss<9>},
        {Art::BossMortar, {1.0f, 1.6f}, 28, look({1.1f, 1.05f}), bossMortar},
        {Art::BossCore, {2.0f, 2.0f}, 24, look({1.1f, 1.1f}), bossCore},
        {Art::BossAura, {4, 4}, 20, look({1.05f, 1.05f}), bossAura},
        {Art::Companion, {3.0f, 3.0f}, 28, look({1.08f, 1.08f}), companionOf<0>},
        {Art::Companion1, {3.0f, 3.0f}, 28, look({1.08f, 1.08f}), companionOf<1>},
        {Art::Companion2, {3.0f, 3.0f}, 28, look({1.08f, 1.08f}), companionOf<2>},
        {Art::Companion3, {3.0f, 3.0f}, 28, look({1.08f, 1.08f}), companionOf<3>},
        {Art::Companion4, {3.0f, 3.0f}, 28, look({1.08f, 1.08f}), companionOf<4>},
        {Art::Companion5, {3.0f, 3.0f}, 28, look({1.08f, 1.08f}), companionOf<5>},
        {Art::Companion6, {3.0f, 3.0f}, 28, look({1.08f, 1.08f}), companionOf<6>},
        {Art::Knife, {1.0f, 3.2f}, 40, look({1.1f, 1.05f}), knife},
        {Art::KnifeTrail, {1, 1}, 48, look({1.0f, 1.0f}, 1, 0, false, false, 0.5f), knifeTrail},
        {Art::Bullet, {0.3f, 1.1f}, 56, look({2.4f, 1.5f}, 1, 0, false, false, 0.35f), bullet},
        {Art::Fireball, {1.6f, 1.6f}, 32, look({1.5f, 1.7f}), fireball},
        {Art::BurningArea, {6, 6}, 16, look({1.0f, 1.0f}, 4, 0.4f, true), burningArea},
        {Art::IceSpike, {0.8f, 2.2f}, 36, look({1.6f, 1.15f}), iceSpike},
        {Art::ManaOrb, {1.6f, 1.6f}, 32, look({1.2f, 1.2f}), manaOrb},
        {Art::TankShell, {0.5f, 1.4f}, 48, look({2.2f, 1.45f}), tankShell},
        {Art::ReflectPulse, {1.2f, 1.2f}, 40, look({1.3f, 1.3f}), reflectPulse},
        {Art::BossShell, {1.4f, 0.8f}, 40, look({1.4f, 1.6f}), bossShell},
        {Art::MuzzleFlash, {2, 2}, 24, look({1.0f, 1.0f}), muzzleFlash},
        {Art::HitFlash, {2, 2}, 24, look({1.0f, 1.0f}), hitFlash},
        {Art::Explosion, {3.2f, 3.2f}, 30, look({1.3f, 1.3f}, 8, 0.5f, false), explosion},
        {Art::Spark, {1, 1}, 16, look({1.0f, 1.0f}), spark},
        {Art::Coin, {1.4f, 1.4f}, 30, look({1.05f, 1.05f}), coin},
        {Art::Bar, {0.5f, 0.5f}, 8, look({1.0f, 1.0f}), bar},
        {Art::Castle, {7, 5}, 20, look({1.05f, 1.1f}, 1, 0, false, true), castle},
        {Art::Mine, {7, 5}, 20, look({1.05f, 1.05f}, 1, 0, false, true), mine},
        {Art::CartEmpty, {2.6f, 1.6f}, 28, look({1.05f, 1.3f}, 1, 0, false, true), cartOf<0>},
        {Art::CartFull, {2.6f, 1.6f}, 28, look({1.05f, 1.3f}, 1, 0, false, true), cartOf<1>},
        {Art::CartBare, {2.6f, 1.6f}, 28, look({1.05f, 1.3f}, 1, 0, false, true), cartOf<2>},
    };
    return all;
}

const Drawing* drawingOf(Art art) {
    // The index is filled on first use. An Art with no row keeps the null pointer it started with,
    // which the caller has to test for. art must be below Art::Count, the length of the array.
    static const auto index = [] {
        std::array<const Drawing*, static_cast<size_t>(Art::Count)> out{};
        for (const Drawing& d : drawings()) out[static_cast<size_t>(d.art)] = &d;
        return out;
    }();
    return index[static_cast<size_t>(art)];
}

// The plain shapes, white, for tinting: the same outlines as the shapes always had.
void shapeMask(ArtCanvas& c, Sprite::Shape shape) {
    Paint white = flat(kWhite);
    // The constructor gives these shapes a canvas one unit wide, so a half reaches its edge.
    const float h = 0.5f;
    switch (shape) {
        case Sprite::Shape::Rect:
            c.roundRect(V(0), V(h), 0, white);
            break;
        case Sprite::Shape::Circle:
            c.circle(V(0), h, white);
            break;
        case Sprite::Shape::Triangle:
            c.polygon({{0, h}, {-h, -h}, {h, -h}}, white);
            break;
        case Sprite::Shape::Diamond:
            c.polygon({{0, h}, {-h, 0}, {0, -h}, {h, 0}}, white);
            break;
        case Sprite::Shape::Ring:
            c.ring(V(0), h * 0.86f, h * 0.28f, white);
            break;
        case Sprite::Shape::Star:
            c.polygon(regular(V(0), h, 5, 0, 0.42f * h), white);
            break;
        case Sprite::Shape::RoundRect:
            c.roundRect(V(0), V(h), 0.4f * h, white);
            break;
        case Sprite::Shape::Prow:
            c.polygon({{-h, -h}, {0.4f * h, -h}, {h, 0}, {0.4f * h, h}, {-h, h}}, white);
            break;
    }
}

// Shelf packing, tallest first.
struct Packer {
    // x and y are where the next box goes, and shelf is the tallest height on the current row.
    // Boxes stay apart in whatever order they come; taking the tallest first just wastes less
    // room.
    int width, x = 0, y = 0, shelf = 0;
    explicit Packer(int w) : width(w) {}
    // Places boxes from left to right. One that would cross the right edge starts a new shelf
    // under the tallest box of the last: at x = 2000 a box 96 wide would end at 2096 of 2048, so
    // it goes to x = 0 with y raised by shelf + 2. The 2 pixel gap keeps smoothed sampling at a
    // picture's edge from picking up its neighbour. w must not exceed width, as a fresh shelf is
    // not tested again.
    glm::ivec2 place(int w, int h) {
        if (x + w > width) {
            x = 0;
            y += shelf + 2;
            shelf = 0;
        }
        glm::ivec2 at(x, y);
        x += w + 2;
        shelf = std::max(shelf, h);
        return at;
    }
};

}  // namespace

const ArtBook::Look& ArtBook::look(Art art) {
    static const Look plain;
    // Copies the looks out of the table once and adds the round flag. None and Count get the plain
    // look instead; Count would index past the end.
    static const auto looks = [] {
        std::array<Look, static_cast<size_t>(Art::Count)> out{};
        for (const Drawing& d : drawings()) {
            Look l = d.look;
            // Marks the turrets after the first by their place in the enum; the first is in the
            // switch below. This needs the turret values to follow TankTurret without a gap,
            // kTankTiers of them in all, with no other picture between.
            if (static_cast<int>(d.art) > static_cast<int>(Art::TankTurret) &&
                static_cast<int>(d.art) < static_cast<int>(Art::TankTurret) + kTankTiers)
                l.round = true;
            switch (d.art) {
                case Art::TankTurret:
                case Art::BossAura:
                case Art::HeroTurret:
                case Art::BossCore:
                case Art::Coin:
                case Art::ManaOrb:
                case Art::ReflectPulse:
                case Art::MuzzleFlash:
                case Art::Spark:
                case Art::Explosion:
                case Art::BurningArea:
                case Art::BloodShield:
                case Art::KnifeTrail:
                    l.round = true;
                    break;
                default:
                    break;
            }
            out[static_cast<size_t>(d.art)] = l;
        }
        return out;
    }();
    return art == Art::None || art == Art::Count ? plain : looks[static_cast<size_t>(art)];
}

int ArtBook::frameAt(Art art, double age) {
    const Look& l = look(art);
    if (l.frames <= 1 || l.period <= 0.0f) return 0;
    // period covers the whole run. The explosion, 8 frames in 0.5, stands at 3.2 for age 0.2, so
    // it shows frame 3, and it stays on frame 7 once it has run out. The burning area, 4 frames in
    // 0.4, stands at 5.5 for age 0.55 and wraps to frame 1. Adding l.frames before the second
    // modulo keeps a negative age in range, since % keeps the sign.
    int f = static_cast<int>(std::floor(age / static_cast<double>(l.period) * l.frames));
    if (l.loop) return ((f % l.frames) + l.frames) % l.frames;
    return std::clamp(f, 0, l.frames - 1);
}

glm::vec2 ArtBook::drawnSize(const Sprite& s) {
    // A mirrored object has a negative scale, and a size must not.
    glm::vec3 scale = glm::abs(s.gameObject().transform().lossyScale());
    float growth = look(s.art).growth;
    if (growth != 1.0f) {
        // Growth bends scales above 1: with the knife trail's 0.5 a scale of 4 draws at 2, and
        // with the bullet's 0.35 at about 1.62. Scales of 1 or less pass unchanged, because the
        // power would enlarge them: 0.25 would become 0.5.
        auto answer = [growth](float k) { return k > 1.0f ? std::pow(k, growth) : k; };
        scale = glm::vec3(answer(scale.x), answer(scale.y), scale.z);
    }
    return s.size * glm::vec2(scale);
}

ArtCanvas ArtBook::paint(Art art, int frame) {
    const Drawing* d = drawingOf(art);
    if (!d) return ArtCanvas(1, 1, glm::vec2(1.0f));
    glm::vec2 extent = d->size * d->look.pad;
    // The constructor works out the same width and height for its job and copies that many pixels,
    // so the two formulas must change together. The drawing gets the bare size while the canvas
    // spans the padded extent; the difference is the margin round the picture.
    ArtCanvas c(std::max(2, static_cast<int>(std::ceil(extent.x * d->pixelsPerUnit))),
                std::max(2, static_cast<int>(std::ceil(extent.y * d->pixelsPerUnit))), extent);
    d->draw(c, d->size, frame, d->look.frames);
    return c;
}

ArtBook::ArtBook(SDL_Renderer* renderer, int spareRows) : spareRows_(std::max(0, spareRows)) {
    // One box to pack and paint. art doubles as a tag: None marks a plain shape, named by the
    // shape field, and Count marks the corner disc. Other values are a picture of the table and
    // its frame.
    struct Job {
        Art art;
        int frame;
        Sprite::Shape shape;
        int w, h;
        glm::ivec2 at;
    };
    std::vector<Job> jobs;
    for (const Drawing& d : drawings()) {
        glm::vec2 extent = d.size * d.look.pad;
        int w = std::max(2, static_cast<int>(std::ceil(extent.x * d.pixelsPerUnit)));
        int h = std::max(2, static_cast<int>(std::ceil(extent.y * d.pixelsPerUnit)));
        for (int f = 0; f < d.look.frames; ++f)
            jobs.push_back(Job{d.art, f, Sprite::Shape::Rect, w, h, {}});
    }
    // One pass for each of the eight shapes shapeMask() knows; a new shape needs this bound raised
    // as well as a case there.
    for (int s = 0; s < 8; ++s)
        jobs.push_back(Job{Art::None, 0, static_cast<Sprite::Shape>(s), 96, 96, {}});
    jobs.push_back(Job{Art::Count, 0, Sprite::Shape::Rect, 64, 64, {}});  // the corner disc
    // Boxes of like height then share a shelf. The stable sort keeps equal heights in the order
    // they were listed, so the layout is the same on each run.
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const Job& a, const Job& b) { return a.h > b.h; });
    width_ = 2048;
    Packer packer(width_);
    // Packed before the jobs, so the white block lands at (0, 0) and the tallest picture follows
    // at x = 6.
    glm::ivec2 whiteAt = packer.place(4, 4);
    for (Job& j : jobs) j.at = packer.place(j.w, j.h);
    // The smallest power of two that holds the last shelf: 700 used rows would give 1024. The
    // spare rows are added below that and start out clear. The height must be settled here, since
    // the buffer's size and the texture coordinates both depend on it.
    height_ = 1;
    while (height_ < packer.y + packer.shelf) height_ *= 2;
    height_ += spareRows_;

    std::vector<Uint32> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[static_cast<size_t>(whiteAt.y + y) * static_cast<size_t>(width_) +
                   static_cast<size_t>(whiteAt.x + x)] = 0xFFFFFFFFu;
    // The inner 2 by 2 of the 4 by 4 block, so that smoothed sampling at the edge of this region
    // still meets white and not the clear gap beside it.
    white_ = SDL_FRect{(static_cast<float>(whiteAt.x) + 1.0f) / static_cast<float>(width_),
                       (static_cast<float>(whiteAt.y) + 1.0f) / static_cast<float>(height_),
                       2.0f / static_cast<float>(width_), 2.0f / static_cast<float>(height_)};
    // Paints the jobs one at a time, copies them into the sheet and notes their places: shapes_ by
    // shape, disc_ for the corner disc, frames_ by art and frame. These places are filled in
    // before the texture is made, so they stand even if that fails.
    for (const Job& j : jobs) {
        Entry e{j.at.x, j.at.y, j.w, j.h};
        std::vector<Uint32> drawn;
        if (j.art == Art::None) {
            ArtCanvas c(j.w, j.h, glm::vec2(1.0f));
            shapeMask(c, j.shape);
            drawn = c.argb();
            shapes_[static_cast<size_t>(j.shape)] = e;
        } else if (j.art == Art::Count) {
            ArtCanvas c(j.w, j.h, glm::vec2(1.0f));
            c.circle(V(0), 0.5f, flat(kWhite));
            drawn = c.argb();
            disc_ = e;
        } else {
            drawn = paint(j.art, j.frame).argb();
            auto& list = frames_[static_cast<size_t>(j.art)];
            if (list.size() <= static_cast<size_t>(j.frame))
                list.resize(static_cast<size_t>(j.frame) + 1);
            list[static_cast<size_t>(j.frame)] = e;
        }
        // Copied row by row, because a picture's rows are j.w long and the sheet's are width_
        // long.
        for (int y = 0; y < j.h; ++y)
            std::copy_n(drawn.begin() + static_cast<std::ptrdiff_t>(y) * j.w, j.w,
                        pixels.begin() + static_cast<std::ptrdiff_t>(j.at.y + y) * width_ + j.at.x);
    }
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                 width_, height_);
    if (!texture_) return;
    // The pitch is in bytes, four to an ARGB pixel.
    SDL_UpdateTexture(texture_, nullptr, pixels.data(), width_ * 4);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    bool software =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // A software renderer copies pixels as they are; smoothing there costs a copy a quad.
    SDL_SetTextureScaleMode(texture_, software ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

ArtBook::~ArtBook() {
    if (texture_) SDL_DestroyTexture(texture_);
}

// Turns pixels into fractions of the sheet, from 0 to 1. height_ includes the spare rows, so the
// results fit the finished texture. An entry 63 wide spans 63 / 2048, about 0.031.
SDL_FRect ArtBook::toUv(const Entry& e) const {
    return SDL_FRect{static_cast<float>(e.x) / static_cast<float>(width_),
                     static_cast<float>(e.y) / static_cast<float>(height_),
                     static_cast<float>(e.w) / static_cast<float>(width_),
                     static_cast<float>(e.h) / static_cast<float>(height_)};
}

SDL_FRect ArtBook::region(Art art, int frame) const {
    // An Art with no packed picture shows as plain white, and a frame out of range is held to the
    // first or the last one.
    const auto& list = frames_[static_cast<size_t>(art)];
    if (list.empty()) return white_;
    return toUv(list[static_cast<size_t>(std::clamp(frame, 0, static_cast<int>(list.size()) - 1))]);
}

SDL_FRect ArtBook::shape(Sprite::Shape s) const {
    return toUv(shapes_[static_cast<size_t>(s)]);
}

// Quarters of the 64 pixel disc, 32 by 32, counted clockwise from the upper left of the sheet: 1
// is upper right, 2 lower right, 3 lower left. Another number gives the upper left. q is a copy,
// so disc_ itself stays whole.
SDL_FRect ArtBook::corner(int which) const {
    Entry q = disc_;
    q.w /= 2;
    q.h /= 2;
    if (which == 1 || which == 2) q.x += q.w;
    if (which == 2 || which == 3) q.y += q.h;
    return toUv(q);
}

void ArtBook::paintGround(std::vector<Uint32>& argb, int width, int height, float scale,
                          glm::vec4 tint) {
    argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    // At scale 1 a unit is 13.33 pixels, so a width of 720 spans 54 units. The middle of pixel (0,
    // 0) is then at about x = -26.96, y = 47.96: x runs right from -27, and y falls from 48 as the
    // rows go down.
    const float unit = 720.0f / 54.0f * scale;  // output pixels per world unit
    // The material shows as a wash over the grass: enough to tell the difficulty at a
    // glance, never enough to swallow a unit of the same colour.
    glm::vec3 wash = glm::vec3(tint);
    const float strength = 0.35f;
    auto put = [&](int x, int y, glm::vec3 c) {
        // The wash follows the ground's own brightness, so stripes and grain survive the tint.
        // Light grass has a brightness of 0.40; under a pure red tint the wash is 0.40 * 1.6 +
        // 0.10 = 0.74 in red and 0.10 in green, and taking 35% of it lifts the grass's red from
        // 0.31 to 0.46.
        float light = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        c = glm::mix(c, wash * light * 1.6f + glm::vec3(light * 0.25f), strength);
        auto b = [](float v) { return static_cast<Uint32>(colorByte(v)); };
        argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
            0xFF000000u | b(c.r) << 16 | b(c.g) << 8 | b(c.b);
    };
    const glm::vec3 grass = glm::vec3(rgb(0x4f7a3c)), grassDark = glm::vec3(rgb(0x456d34));
    const glm::vec3 earth = glm::vec3(rgb(0x6b5a43)), hud = glm::vec3(rgb(0x1f2a22));
    for (int y = 0; y < height; ++y) {
        float wy = 48.0f - (static_cast<float>(y) + 0.5f) / unit;
        for (int x = 0; x < width; ++x) {
            float wx = (static_cast<float>(x) + 0.5f) / unit - 27.0f;
            // One value from -0.5 to 0.5 for a whole cell of half a unit, about 7 pixels at scale
            // 1, so the grain shows as small patches and not as single specks.
            float n = hash(std::floor(wx * 2.0f), std::floor(wy * 2.0f)) - 0.5f;
            glm::vec3 c;
            if (wy > 40.0f) {
                c = hud + glm::vec3(n * 0.01f);
            } else if (wy < -20.0f) {
                c = earth * (0.95f + n * 0.08f);
                if (wy > -20.6f) c *= 0.7f;  // the edge of the field
            } else {
                // Mown stripes across the battle.
                bool stripe = static_cast<int>(std::floor((wy + 17.0f) / 3.0f)) % 2 == 0;
                // Stripes are 3 units wide and counted from y = -17. Below that the count is
                // negative, where an odd number gives -1 in % 2; comparing with 0 and not with 1
                // still sorts it rightly: y = -18 gives -1 and the dark green. The grain moves the
                // brightness between 0.94 and 1.0.
                c = (stripe ? grass : grassDark) * (0.97f + n * 0.06f);
                // Darkens the top 0.6 of the field where it meets the strip above y = 40, as the
                // earth is darkened just below y = -20.
                if (wy > 39.4f) c *= 0.7f;
            }
            put(x, y, c);
        }
    }
}

}  // namespace qm
