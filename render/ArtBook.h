#pragma once

#include <array>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "game/Art.h"
#include "platform/Sprite.h"
#include "render/ArtCanvas.h"

namespace qm {

// Every picture of the game, drawn once at start into one texture: the drawings of the
// units, shots, effects, trees and buildings, the plain shapes as white masks (tinted when
// drawn) and a white patch for flat colour. Also paints the ground itself.
class ArtBook {
  public:
    // How a picture sits on its sprite and plays out over time.
    struct Look {
        glm::vec2 pad{1.0f};  // the picture's reach past the sprite's size, per axis
        int frames = 1;
        float period = 0.0f;  // seconds for all frames
        bool loop = false;
        bool economy = false;  // drawn in the economy band, so not kept to the battlefield
        // How the picture answers its object's scale past 1: drawn at scale^growth. A shot
        // the rules blow up 36 times stays a shot.
        float growth = 1.0f;
        // Round enough that a turn does not show: drawn upright, which is cheaper.
        bool round = false;
    };
    static const Look& look(Art art);
    // The frame a picture shows at an age, in seconds.
    static int frameAt(Art art, double age);
    // The size a sprite is drawn at, in world units (before the picture's reach).
    static glm::vec2 drawnSize(const Sprite& sprite);

    // One frame of a picture as it goes into the atlas (empty for None and Field).
    static ArtCanvas paint(Art art, int frame);

    // spareRows: clear rows at the foot of the atlas, for another to draw into (the texts'
    // pages), so they go out in the same draw calls as the pictures.
    explicit ArtBook(SDL_Renderer* renderer, int spareRows = 0);
    ~ArtBook();
    ArtBook(const ArtBook&) = delete;
    ArtBook& operator=(const ArtBook&) = delete;

    SDL_Texture* texture() const { return texture_; }
    SDL_Point size() const { return SDL_Point{width_, height_}; }
    // The spare rows, in the texture's pixels.
    SDL_Rect spare() const { return SDL_Rect{0, height_ - spareRows_, width_, spareRows_}; }
    // Texture coordinates (0..1) of a picture's frame, of a shape's mask, of flat colour.
    SDL_FRect region(Art art, int frame) const;
    SDL_FRect shape(Sprite::Shape shape) const;
    SDL_FRect white() const { return white_; }
    // A quarter of a disc for rounded corners: 0 top left, 1 top right, 2 bottom right,
    // 3 bottom left.
    SDL_FRect corner(int which) const;

    // The drawn ground under a material colour, one pixel per output pixel, for a canvas
    // shown at `scale` output pixels per canvas pixel. The colour tints the ground.
    static void paintGround(std::vector<Uint32>& argb, int width, int height, float scale,
                            glm::vec4 tint);

  private:
    struct Entry {
        int x = 0, y = 0, w = 0, h = 0;
    };
    SDL_FRect toUv(const Entry& e) const;

    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;
    int spareRows_ = 0;
    std::array<std::vector<Entry>, static_cast<size_t>(Art::Count)> frames_;
    std::array<Entry, 8> shapes_;
    Entry disc_;
    SDL_FRect white_{0, 0, 0, 0};
};

}  // namespace qm
