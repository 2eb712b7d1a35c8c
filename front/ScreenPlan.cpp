#include "front/ScreenPlan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/LuoJi.h"
#include "front/BossBar.h"
#include "front/Hints.h"
#include "front/Menu.h"
#include "front/RecordsPage.h"
#include "front/SettingsPage.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"

namespace qm {

namespace {

// Margins and gaps, in the screen's units.
constexpr float kMargin = 8.0f;
constexpr float kGap = 6.0f;
// A row of controls: taller than the least a finger needs.
constexpr float kRow = 46.0f;

const glm::vec4 kBand = kit::rgb(0x1F2A22);
const glm::vec4 kBandEdge = kit::rgb(0x3A4A3C);
const glm::vec4 kSheet = kit::rgb(0x26324A, 0.97f);
const glm::vec4 kShade = kit::rgb(0x000000, 0.45f);
// A hint over the battle keeps above this line (world units): clear of the heroes and their
// bars, the second one's too where it is drawn beside the first.
constexpr float kHintFloor = -3.0f;

// The world's bands (world units, y up): the battle from the tanks' entry down past the
// heroes, and the economy's road between castle and mine.
constexpr float kBattleTop = 42.0f;
constexpr float kBattleBottom = -20.0f;
constexpr float kEconomyTop = -27.0f;
constexpr float kEconomyBottom = -41.0f;

struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    template <class T>
    void add(const T& v) {
        auto* b = reinterpret_cast<const unsigned char*>(&v);
        for (size_t i = 0; i < sizeof(T); ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
};

// ---- Rectangles ----

Rect inset(const Rect& r, float dx, float dy) {
    return Rect{r.x + dx, r.y + dy, std::max(0.0f, r.w - 2 * dx), std::max(0.0f, r.h - 2 * dy)};
}
Rect inset(const Rect& r, float d) {
    return inset(r, d, d);
}
Rect takeTop(Rect& r, float h, float gap = kGap) {
    Rect out{r.x, r.y, r.w, std::min(h, r.h)};
    r.y += out.h + gap;
    r.h = std::max(0.0f, r.h - out.h - gap);
    return out;
}
Rect takeBottom(Rect& r, float h, float gap = kGap) {
    Rect out{r.x, r.y + r.h - std::min(h, r.h), r.w, std::min(h, r.h)};
    r.h = std::max(0.0f, r.h - out.h - gap);
    return out;
}
Rect centred(const Rect& r, float w, float h) {
    w = std::min(w, r.w);
    h = std::min(h, r.h);
    return Rect{r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
}
// Cells side by side, widths in proportion to the weights.
std::vector<Rect> columns(const Rect& r, std::vector<float> weights, float gap = kGap) {
    float total = 0;
    for (float w : weights) total += w;
    float free = r.w - gap * static_cast<float>(weights.size() - 1);
    std::vector<Rect> out;
    float x = r.x;
    for (float w : weights) {
        float cw = free * w / total;
        out.push_back(Rect{x, r.y, cw, r.h});
        x += cw + gap;
    }
    return out;
}
std::vector<Rect> columns(const Rect& r, int n, float gap = kGap) {
    return columns(r, std::vector<float>(static_cast<size_t>(n), 1.0f), gap);
}
std::vector<Rect> rows(const Rect& r, int n, float gap = kGap) {
    float h = (r.h - gap * static_cast<float>(n - 1)) / static_cast<float>(n);
    std::vector<Rect> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Rect{r.x, r.y + (h + gap) * static_cast<float>(i), r.w, h});
    return out;
}

// ---- The game's objects ----

class Ctx {
  public:
    Ctx(const Scene& scene, ScreenLayout& out, float lineHeightPerEm,
        std::map<std::string, float>& offsets)
        : out_(out), lhPerEm_(lineHeightPerEm), offsets_(offsets) {
        for (GameObject* root : scene.roots())
            if (root->getComponent<Canvas>()) index(root);
    }

    // A part of the screen that shows `view` of something `height` tall: returns where to lay
    // it out. When it is taller than the view, what is placed until endScroll() is moved by
    // the scroll's offset and seen only inside the view; else it is laid out as it stands.
    Rect beginScroll(const std::string& id, const Rect& view, float height) {
        if (height <= view.h + 0.5f) return Rect{view.x, view.y, view.w, std::max(view.h, height)};
        ScreenLayout::Scroll s;
        s.id = id;
        s.view = view;
        s.content = height;
        auto it = offsets_.find(id);
        s.offset = std::clamp(it == offsets_.end() ? 0.0f : it->second, 0.0f, s.most());
        offsets_[id] = s.offset;
        scroll_ = static_cast<int>(out_.scrolls.size());
        out_.scrolls.push_back(s);
        return Rect{view.x, view.y - s.offset, view.w, height};
    }
    void endScroll() { scroll_ = -1; }

    const Viewport& viewport() const { return out_.viewport; }
    ScreenLayout& out() { return out_; }
    float lineHeight(float em) const { return em * lhPerEm_; }

    GameObject* find(std::string_view name) const {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second.front();
    }
    // The first object of that name under parent.
    GameObject* under(const GameObject* parent, std::string_view name) const {
        auto it = byName_.find(name);
        if (it == byName_.end() || !parent) return nullptr;
        for (GameObject* o : it->second)
            for (const GameObject* p = o->transform().parent(); p; p = p->transform().parent())
                if (p == parent) return o;
        return nullptr;
    }
    // Every object of that name.
    const std::vector<GameObject*>& all(std::string_view name) const {
        static const std::vector<GameObject*> none;
        auto it = byName_.find(name);
        return it == byName_.end() ? none : it->second;
    }
    bool shown(const GameObject* o) const { return o && o->activeInHierarchy(); }
    // About how wide a label's longest line is set at em: a Chinese character an em, a
    // letter or digit six tenths of one (the layout knows no font; it leaves a margin).
    float textWidth(std::string_view name, float em) const {
        GameObject* o = find(name);
        Label* l = o ? o->getComponent<Label>() : nullptr;
        if (!l) return 0;
        float widest = 0, line = 0;
        for (const TextRun& run : l->runs())
            for (size_t i = 0; i < run.text.size(); ++i) {
                auto b = static_cast<unsigned char>(run.text[i]);
                if (run.text[i] == '\n') {
                    widest = std::max(widest, line);
                    line = 0;
                } else if (b >= 0xE0) {
                    line += em;
                } else if (b < 0x80) {
                    line += 0.6f * em;
                }
            }
        return std::max(widest, line);
    }
    // About how many lines a label takes set at em in a box `width` wide (each of its lines
    // wraps on its own; at least `least`).
    float linesIn(std::string_view name, float em, float width, float least) const {
        GameObject* o = find(name);
        Label* l = o ? o->getComponent<Label>() : nullptr;
        if (!l || width <= 0) return least;
        float lines = 0, line = 0;
        auto end = [&] {
            // The estimate leaves room for the font's wider letters and digits.
            lines += std::max(1.0f, std::ceil(line / (0.85f * width)));
            line = 0;
        };
        for (const TextRun& run : l->runs())
            for (size_t i = 0; i < run.text.size(); ++i) {
                auto b = static_cast<unsigned char>(run.text[i]);
                if (run.text[i] == '\n')
                    end();
                else if (b >= 0xE0)
                    line += em;
                else if (b < 0x80)
                    line += 0.6f * em;
            }
        end();
        return std::max(least, lines);
    }

    // Puts the object's design rect onto r; its texts are set at em (the first text it holds
    // sets the scale, the others keep their proportion to it).
    void place(GameObject* o, const Rect& r, float em = ScreenPlan::kCaption,
               float leastEm = ScreenPlan::kLeast) {
        if (!o) return;
        Rect from = designRect(*o);
        float design = designLineHeight(*o);
        float textScale =
            design > 0 ? lineHeight(em) / design
                       : std::min(r.w / std::max(1.0f, from.w), r.h / std::max(1.0f, from.h));
        Placement p = Placement::between(from, r, textScale, lineHeight(leastEm));
        p.scroll = scroll_;
        out_.place(*o, p);
    }
    void place(std::string_view name, const Rect& r, float em = ScreenPlan::kCaption,
               float leastEm = ScreenPlan::kLeast) {
        place(find(name), r, em, leastEm);
    }
    // One scale for the whole object and what it holds, its design middle at `at`.
    void placeUniform(GameObject* o, glm::vec2 designAt, glm::vec2 at, float scale,
                      float textScale) {
        if (!o) return;
        Placement p;
        p.scale = glm::vec2(scale);
        p.offset = at - designAt * scale;
        p.textScale = textScale;
        p.minLineHeight = lineHeight(ScreenPlan::kLeast);
        p.scroll = scroll_;
        out_.place(*o, p);
    }
    void hide(GameObject* o) {
        if (o) out_.hide(*o);
    }
    void hide(std::string_view name) { hide(find(name)); }
    void backdrop(const Rect& r, glm::vec4 color, bool overWorld, float radius = 0.0f) {
        out_.backdrops.push_back(ScreenLayout::Backdrop{r, color, overWorld, radius});
    }

    static Rect designRect(const GameObject& o) {
        if (auto* w = o.getComponent<Widget>()) return w->screenRect();
        glm::vec2 c = screen::toCanvas(o.transform().position());
        if (auto* s = o.getComponent<Sprite>()) {
            glm::vec2 size =
                s->size * glm::abs(glm::vec2(o.transform().lossyScale())) * screen::kPixelsPerUnit;
            return Rect{c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
        }
        return Rect{c.x - 0.5f, c.y - 0.5f, 1, 1};
    }

  private:
    void index(GameObject* o) {
        byName_[o->name()].push_back(o);
        for (GameObject* c : o->transform().children()) index(c);
    }
    static float designLineHeight(const GameObject& o) {
        if (auto* l = o.getComponent<Label>())
            return l->fontSize * std::abs(o.transform().lossyScale().y) * screen::kPixelsPerUnit;
        for (const GameObject* c : o.transform().children())
            if (float h = designLineHeight(*c); h > 0) return h;
        return 0;
    }

    ScreenLayout& out_;
    float lhPerEm_;
    std::map<std::string, float>& offsets_;
    int scroll_ = -1;
    std::unordered_map<std::string_view, std::vector<GameObject*>> byName_;
};

// A button and the texts inside it, or a label: laid into one cell.
void cell(Ctx& c, std::string_view name, const Rect& r, float em = ScreenPlan::kCaption,
          float leastEm = ScreenPlan::kLeast) {
    c.place(name, r, em, leastEm);
}

// The main figures (stage, gold, level) never go below this size.
constexpr float kLeastFigure = 16.0f;
const char* const kFigures[3] = {"guankashutxt", "jinbitxt", "zhujidengjitxt"};
const std::string_view kHeadsUp[6] = {"guankashutxt", "zhujidengjitxt", "jinbitxt",
                                      "youxibitxt",   "tongjitimetxt",  "zonggongtimetxt"};
const char* const kMinor[3] = {"tongjitimetxt", "youxibitxt", "zonggongtimetxt"};
const char* const kEconomyControls[] = {
    "ChengbaoShengjibt", "GoumaiYouxiBi",    "JinkuangShengjibt", "IsZidongShengji",
    "ZidongMaibi",       "jinkuangjinbitxt", "jinkuanghuifudi",   "jinkuanghuifuIMAGE"};

// What the main screen left for the panels: the battle's view, the field between the bars,
// the place of the economy's panels and the whole safe screen.
struct Main {
    WorldView battle;
    Rect field;
    Rect economy;
    Rect full;
    Rect panels;  // where a panel over the game goes, clear of the figures
    // Where a hint goes over the battle: under what lies over the top of the field, or at
    // the foot of the battle that shows.
    Rect hintTop, hintBottom;
};

// The multiplied gold's line shows only while a bonus runs.
bool bonusRuns() {
    const LuoJi* l = LuoJi::_luoji.get();
    return l && l->shuangbeijinbitime > 0;
}

// The boss's bar across the top of the battle: the track, the fill inside it and the words
// over both. Returns its rect, empty while no boss lives.
Rect placeBossBar(Ctx& c, const Rect& across) {
    GameObject* bar = c.find(BossBar::kBar);
    if (!c.shown(bar)) return Rect{across.x, across.y, across.w, 0};
    // The name and the health on two lines when one is too narrow for both (large text on a
    // small phone); the estimate leaves room for the font's wider digits.
    float lines = c.textWidth(BossBar::kText, ScreenPlan::kText) > 0.8f * (across.w - 12) ? 2 : 1;
    Rect r{across.x, across.y, across.w, lines * c.lineHeight(ScreenPlan::kText) + 10};
    c.place(bar, r, ScreenPlan::kText);
    c.place(c.under(bar, BossBar::kFill), inset(r, 3, 3));
    c.place(c.under(bar, BossBar::kText), inset(r, 6, 0), ScreenPlan::kText);
    return r;
}

// A boss's arrival, across the middle of the battle: under the boss, over the heroes.
void placeBanner(Ctx& c, const WorldView& battle) {
    GameObject* banner = c.find(BossBar::kBanner);
    if (!c.shown(banner)) return;
    Rect view = battle.screenRect();
    float em = ScreenPlan::kTitle + 4;
    float h = 2 * c.lineHeight(em) + 20;
    float w = std::min(view.w - 2 * kMargin, 380.0f);
    Rect r{view.x + (view.w - w) * 0.5f, view.y + view.h * 0.45f - h * 0.5f, w, h};
    c.place(banner, r, em);
    c.place(c.under(banner, "bossBannerBack"), inset(r, 2));
    c.place(c.under(banner, BossBar::kBannerText), inset(r, kMargin, 4), em);
}

// The hint shown (one at a time), next to what it points at, and a ring round that control.
void placeHint(Ctx& c, const Main& m) {
    const Hints::Hint* hint = nullptr;
    GameObject* card = nullptr;
    for (const Hints::Hint& h : Hints::hints())
        if (GameObject* o = c.find(h.object); c.shown(o)) {
            hint = &h;
            card = o;
        }
    if (!hint) return;
    bool side = ScreenPlan::sideways(c.viewport());
    std::vector<const char*> targets;
    bool mine = std::string_view(hint->object) == Hints::hints()[0].object;
    if (mine)
        targets = {"ShengjiJinkuangZongliang", "JinkuangShengjibt", ScreenPlan::kEconomyTab};
    else if (std::string_view(hint->object) == Hints::hints()[1].object)
        targets = {"KejiYemian"};
    else
        targets = {"Jiasu"};
    // Upright the heads-up is on top and the economy at the foot; on its side the hint sits
    // at the foot of the battle, nearest the thumbs.
    Rect slot = !side && !mine ? m.hintTop : m.hintBottom;
    float h = std::max(kRow + 6, 2 * c.lineHeight(ScreenPlan::kText) + 14);
    float w = std::min(slot.w - 2 * kMargin, 420.0f);
    // Never above the room it is given (large text over an open sheet leaves little).
    float top = !side && !mine ? slot.y : std::max(slot.y, slot.y + slot.h - h);
    Rect r{slot.x + (slot.w - w) * 0.5f, top, w, h};
    c.place(card, r, ScreenPlan::kText);
    // The frame goes round the first of its controls the screen shows; none, none.
    GameObject* ring = c.find(Hints::kRing);
    for (const char* name : targets) {
        GameObject* o = c.find(name);
        auto* button = o ? o->getComponent<Button>() : nullptr;
        if (!button || !c.shown(o) || c.out().isHidden(*o) || !c.out().isPlaced(*o)) continue;
        Rect t = c.out().rectOf(*button);
        const float e = 3;
        const Rect edges[4] = {{t.x - e, t.y - e, t.w + 2 * e, e},
                               {t.x - e, t.y + t.h, t.w + 2 * e, e},
                               {t.x - e, t.y, e, t.h},
                               {t.x + t.w, t.y, e, t.h}};
        for (size_t i = 0; i < 4; ++i) c.place(c.under(ring, Hints::ringEdges()[i]), edges[i]);
        return;
    }
    c.hide(ring);
}

// The records page over the menu: its title, its lines and the way back.
void placeRecords(Ctx& c, const Rect& area) {
    GameObject* page = c.find(RecordsPage::kPage);
    if (!c.shown(page)) return;
    c.place(page, Rect{0, 0, c.viewport().width, c.viewport().height});
    float line = c.lineHeight(ScreenPlan::kCaption + 1) + 12;
    auto count = static_cast<float>(RecordsPage::lineNames().size());
    float h = 2 * kMargin + 34 + kGap + count * line + kRow + 6 + kGap;
    Rect box = centred(area, std::min(area.w, 340.0f), std::min(area.h, h));
    c.place(c.under(page, RecordsPage::kCard), box);
    Rect in = inset(box, 2 * kMargin, kMargin);
    cell(c, RecordsPage::kTitle, takeTop(in, 34), ScreenPlan::kTitle);
    Rect back = takeBottom(in, kRow + 6);
    c.place(c.under(page, RecordsPage::kBack), centred(back, std::min(back.w, 200.0f), back.h));
    std::vector<Rect> lines = rows(in, static_cast<int>(count), 0);
    for (size_t i = 0; i < lines.size(); ++i)
        c.place(c.under(page, RecordsPage::lineNames()[i]), lines[i], ScreenPlan::kCaption + 1);
}

// ---- Panels, laid out alike upright and on the side where they fit both ----

// The popup rises through the battle: its words at a size that reads, its start where the
// battle view shows the field's middle.
void placePopup(Ctx& c, const WorldView& battle) {
    GameObject* popup = c.find("TanchuXinXi");
    if (!popup) return;
    glm::vec2 from = screen::toCanvas(popup->transform().position());
    glm::vec2 to = battle.toScreen(popup->transform().position());
    // 1.8 world units of line in the design: at least a caption's size.
    float design = 1.8f * screen::kPixelsPerUnit;
    float scale = std::max(battle.scale, c.lineHeight(ScreenPlan::kCaption) / design);
    c.placeUniform(popup, from, to, scale, scale);
}

void placeSetup(Ctx& c, const Rect& area) {
    GameObject* screenObject = c.find("wuqixuanzejiemian");
    if (!c.shown(screenObject)) return;
    c.place(screenObject, Rect{0, 0, c.viewport().width, c.viewport().height});
    bool side = ScreenPlan::sideways(c.viewport());
    Rect body = centred(area, side ? std::min(area.w, 760.0f) : std::min(area.w, 440.0f),
                        side ? area.h : std::min(area.h, 470.0f));
    Rect school = body, level = body;
    if (side) {
        std::vector<Rect> halves = columns(body, 2, 3 * kGap);
        school = centred(halves[0], halves[0].w, 210);
        level = centred(halves[1], halves[1].w, 250);
    } else {
        school = takeTop(body, 210, 2 * kGap);
        level = body;
    }
    cell(c, "paixibiaoti", takeTop(school, 30), ScreenPlan::kTitle);
    cell(c, "XuanzeWuli", takeTop(school, 80));
    cell(c, "XuanzeMofa", takeTop(school, 80));
    cell(c, "nandubiaoti", takeTop(level, 30), ScreenPlan::kTitle);
    std::vector<Rect> three = columns(takeTop(level, kRow + 8), 3);
    cell(c, "Nandu1", three[0]);
    cell(c, "Nandu2", three[1]);
    cell(c, "Nandu3", three[2]);
    cell(c, "nandushuoming", takeTop(level, 40), ScreenPlan::kLeast);
    cell(c, "QuedingKaishi",
         centred(takeTop(level, kRow + 10), std::min(level.w, 220.0f), kRow + 10));
}

void placeCompanions(Ctx& c, const Rect& area) {
    GameObject* screenObject = c.find("fujixuanzejiemian");
    if (!c.shown(screenObject)) return;
    c.place(screenObject, Rect{0, 0, c.viewport().width, c.viewport().height});
    bool side = ScreenPlan::sideways(c.viewport());
    Rect body = centred(area, side ? std::min(area.w, 820.0f) : std::min(area.w, 460.0f),
                        side ? std::min(area.h, 300.0f) : std::min(area.h, 440.0f));
    cell(c, "fujixuanzebiaoti", takeTop(body, 30, 2 * kGap), ScreenPlan::kTitle);
    const char* buttons[] = {"Fuji01", "Fuji02", "Fuji03", "Fuji04", "Fuji05", "Fuji06"};
    const char* texts[] = {"fuji01", "fuji02", "fuji03", "fuji04", "fuji05", "fuji06txt"};
    int perColumn = side ? 3 : 6;
    std::vector<Rect> cols = columns(body, side ? 2 : 1, 3 * kGap);
    for (int i = 0; i < 6; ++i) {
        Rect col = cols[static_cast<size_t>(i / perColumn)];
        std::vector<Rect> slots = rows(col, perColumn, kGap);
        Rect slot = slots[static_cast<size_t>(i % perColumn)];
        slot = centred(slot, slot.w, std::min(slot.h, 60.0f));
        std::vector<Rect> parts = columns(slot, {0.38f, 0.62f});
        cell(c, buttons[i], parts[0]);
        cell(c, texts[i], parts[1], ScreenPlan::kText);
    }
}

// The skill offer: three cards, the purchase count and the way back on top, the redraw
// and the select-alls at the foot.
void placeOffer(Ctx& c, const Rect& area) {
    GameObject* panel = c.find("guaiwushengjimianban");
    if (!c.shown(panel)) return;
    bool side = ScreenPlan::sideways(c.viewport());
    // The panel covers all the room it is given (nothing half under it), its content in
    // the middle at a width that reads.
    c.place(panel, area);
    Rect box = centred(area, std::min(area.w, side ? 780.0f : 520.0f),
                       std::min(area.h, side ? 380.0f : 560.0f));
    Rect in = inset(box, kMargin);
    std::vector<Rect> head = columns(takeTop(in, kRow), {1.1f, 1.2f, 0.8f});
    cell(c, "ShengjiCishu", head[0]);
    cell(c, "jinengbiaoti", head[1], ScreenPlan::kTitle);
    cell(c, "FanhuiBT", head[2]);
    Rect ad = takeBottom(in, kRow);
    // Twice as tall when a third of the width cannot hold the redraw's price on a line
    // (large text on a small phone).
    float third = (in.w - 2 * kGap) / 3;
    bool narrow = c.textWidth("shuaxinxuyaoyouxibitxt", ScreenPlan::kCaption) > 0.8f * third;
    std::vector<Rect> foot = columns(takeBottom(in, narrow ? 2 * kRow : kRow + 6), 3);
    cell(c, "ShuaxinJinengbt", foot[0]);
    cell(c, "QuanxuanYaoqian", foot[1]);
    cell(c, "ShipinQuanxuanjinengBT", foot[2]);
    cell(c, "quanxuancishuBT", centred(ad, std::min(ad.w, 260.0f), ad.h));
    if (GameObject* marker = c.under(panel, "mianfeiquanxuanwuti"))
        c.place(marker, Rect{foot[2].x + foot[2].w - 14, foot[2].y - 6, 20, 20});
    // The cards: side by side on a wide screen, one above the other upright.
    std::vector<Rect> slots = side ? columns(in, 3) : rows(in, 3, kGap);
    Rect all = in;
    c.place(c.under(panel, "shengjisuo"), all);
    c.hide(c.under(panel, "jinengzuobiaokong"));
    GameObject* anchors[3] = {c.under(panel, "jinengzuobiao1"), c.under(panel, "jinengzuobiao2"),
                              c.under(panel, "jinengzuobiao3")};
    for (GameObject* card : panel->transform().children()) {
        if (card->name().rfind("jinengwuti", 0) != 0 || !card->getComponent<Button>()) continue;
        glm::vec3 at = card->transform().position();
        int slot = -1;
        for (int k = 0; k < 3; ++k)
            if (anchors[k] && glm::distance(anchors[k]->transform().position(), at) < 0.01f)
                slot = k;
        if (slot < 0) {
            c.hide(card);
            continue;
        }
        Rect r = slots[static_cast<size_t>(slot)];
        c.place(card, r);
        Rect inner = inset(r, 8, 6);
        Rect title = takeTop(inner, c.lineHeight(ScreenPlan::kCaption) + 4, 2);
        std::vector<Rect> parts = columns(title, {0.62f, 0.38f});
        const std::string& n = card->name();
        c.place(c.under(card, n + "mingcheng"), parts[0], ScreenPlan::kCaption);
        c.place(c.under(card, n + "dengji"), parts[1], ScreenPlan::kLeast);
        // The body is the card's last text: what the skill does and costs.
        GameObject* body = nullptr;
        for (GameObject* child : card->transform().children())
            if (child->getComponent<Label>() && child->activeSelf() &&
                child->name() != n + "mingcheng" && child->name() != n + "dengji")
                body = child;
        c.place(body, inner, ScreenPlan::kText);
    }
}

// The mine's and the castle's upgrades: three values over their upgrade buttons.
void placeUpgradePanel(Ctx& c, const char* panelName, const char* title, const char* back,
                       const char* values[3], const char* buys[3], const Rect& area) {
    GameObject* panel = c.find(panelName);
    if (!c.shown(panel)) return;
    c.place(panel, area);
    Rect in = inset(area, kMargin);
    std::vector<Rect> head = columns(takeTop(in, kRow), {2.0f, 1.0f});
    cell(c, title, head[0], ScreenPlan::kTitle);
    cell(c, back, head[1]);
    bool side = ScreenPlan::sideways(c.viewport());
    if (side) {
        std::vector<Rect> lines = rows(Rect{in.x, in.y, in.w, std::min(in.h, 3 * 60.0f)}, 3, kGap);
        for (int i = 0; i < 3; ++i) {
            std::vector<Rect> parts = columns(lines[static_cast<size_t>(i)], 2);
            cell(c, values[i], parts[0], ScreenPlan::kText);
            cell(c, buys[i], parts[1], ScreenPlan::kText);
        }
        return;
    }
    std::vector<Rect> cols = columns(in, 3);
    for (int i = 0; i < 3; ++i) {
        Rect col = cols[static_cast<size_t>(i)];
        Rect value = takeTop(col, 40);
        cell(c, values[i], value, ScreenPlan::kText);
        cell(c, buys[i], Rect{col.x, col.y, col.w, std::max(kRow + 8, std::min(col.h, 60.0f))},
             ScreenPlan::kText);
    }
}

void placeEconomyPanels(Ctx& c, const Rect& area) {
    const char* mineValues[3] = {"jinkuangjinbiZongtxt", "jinkuangCDtxt", "jinkuanghuifuliangtxt"};
    const char* mineBuys[3] = {"ShengjiJinkuangZongliang", "ShengjiJinkuangCD",
                               "ShengjiJinkuangHuifuliang"};
    placeUpgradePanel(c, "jinkuangshengjimianban", "jinkuangbiaoti", "JinkuangFanhui", mineValues,
                      mineBuys, area);
    const char* castleValues[3] = {"chengbaorongliangtxt", "chengbaofacheCDtxt", "chezaijinbitxt"};
    const char* castleBuys[3] = {"ShengjiChengbaorongliang", "ShengjichengbaoFache",
                                 "Shengjicherongliang"};
    placeUpgradePanel(c, "chengbaoshengjimianban", "chengbaobiaoti", "ChengbaoFanhui", castleValues,
                      castleBuys, area);
}

// The tech page: the points on top, a row for each tech (what it does, its button), the
// reset and the way back at the foot, and the weapon purchase when it is open.
void placeTech(Ctx& c, const Rect& area) {
    GameObject* page = c.find("kejiyemianwuti");
    if (!c.shown(page)) return;
    c.place(page, Rect{0, 0, c.viewport().width, c.viewport().height});
    bool side = ScreenPlan::sideways(c.viewport());
    Rect body = centred(area, std::min(area.w, side ? 860.0f : 480.0f), area.h);
    cell(c, "zongkejitxt", takeTop(body, 40), ScreenPlan::kText);
    Rect foot = takeBottom(body, kRow);
    std::vector<Rect> feet = columns(foot, side ? 4 : 2);
    cell(c, "Chongzhi", feet[0]);
    c.place(c.under(page, "KejiYemian"), feet[1]);
    GameObject* weapons = c.under(page, "keyigoumaiwuqiwuti");
    if (side) {
        c.place(weapons, Rect{feet[2].x, feet[2].y, feet[3].x + feet[3].w - feet[2].x, foot.h});
        std::vector<Rect> w =
            columns(Rect{feet[2].x, feet[2].y, feet[3].x + feet[3].w - feet[2].x, foot.h}, 2);
        cell(c, "keji08txt", w[0], ScreenPlan::kLeast);
        cell(c, "Goumaiwuqi", w[1]);
    } else if (c.shown(weapons)) {
        Rect row = takeBottom(body, kRow + 4);
        c.place(weapons, row);
        std::vector<Rect> w = columns(inset(row, 4, 0), 2);
        cell(c, "keji08txt", w[0], ScreenPlan::kLeast);
        cell(c, "Goumaiwuqi", w[1]);
    } else {
        cell(c, "keji08txt", takeBottom(body, 30), ScreenPlan::kLeast);
    }
    const char* texts[] = {"keji01", "keji02", "keji03",         "keji04",
                           "keji05", "keji06", "keji07shuoming", "keji08shuoming"};
    const char* buttons[] = {"ShengjiKeji01", "ShengjiKeji02", "ShengjiKeji03", "ShengjiKeji04",
                             "ShengjiKeji05", "ShengjiKeji06", "ShengjiKeji07", "ShengjiKeji08"};
    int perColumn = side ? 4 : 8;
    std::vector<Rect> cols = columns(body, side ? 2 : 1, 3 * kGap);
    for (int i = 0; i < 8; ++i) {
        std::vector<Rect> slots = rows(cols[static_cast<size_t>(i / perColumn)], perColumn, 4);
        Rect slot = slots[static_cast<size_t>(i % perColumn)];
        std::vector<Rect> parts = columns(slot, {0.72f, 0.28f});
        cell(c, texts[i], parts[0], ScreenPlan::kLeast);
        cell(c, buttons[i],
             centred(parts[1], parts[1].w, std::max(ScreenPlan::kTap, std::min(slot.h, kRow))));
    }
}

// The end of a run: its words, the summary, the hint and the restart.
void placeEnd(Ctx& c, const char* panelName, const char* headline, const Rect& field,
              const Rect& full) {
    GameObject* panel = c.find(panelName);
    if (!c.shown(panel)) return;
    // As tall as its words: the headline, the summary's lines (four, or more where a line
    // wraps), the hint and the restart.
    const Rect& wide = field.h > 0 ? field : full;
    float words = std::min(wide.w, 460.0f) - 4 * kMargin;
    float summary =
        c.linesIn(std::string(panelName) + "zongjie", ScreenPlan::kCaption + 1, words, 4) *
            c.lineHeight(ScreenPlan::kCaption + 1) +
        8;
    float hint = 2 * c.lineHeight(ScreenPlan::kText) + 6;
    float height = 4 * kMargin + 2 * c.lineHeight(ScreenPlan::kTitle) + 6 + summary + hint + kRow +
                   6 + 3 * kGap;
    // Over the field, or over the whole screen when the field is too short for it; what the
    // screen cannot hold either scrolls.
    const Rect& area = height <= field.h ? field : full;
    Rect box = centred(area, std::min(area.w, 460.0f), std::min(area.h, height));
    c.place(panel, box);
    Rect in = c.beginScroll(panelName, inset(box, 2 * kMargin), height - 4 * kMargin);
    cell(c, headline, takeTop(in, 2 * c.lineHeight(ScreenPlan::kTitle) + 6), ScreenPlan::kTitle);
    Rect restart = takeBottom(in, kRow + 6);
    c.place(c.under(panel, "ChongxinKaishi"),
            centred(restart, std::min(restart.w, 200.0f), restart.h));
    std::string name = panelName;
    c.place(c.under(panel, name + "tishi"), takeBottom(in, hint), ScreenPlan::kText);
    c.place(c.under(panel, name + "zongjie"), in, ScreenPlan::kCaption + 1);
    c.endScroll();
}

void placeSettings(Ctx& c, const Rect& area);

// The window's pause menu, a column of its controls on a card.
void placeMenu(Ctx& c, const Rect& area) {
    GameObject* panel = c.find(Menu::kPanel);
    if (!c.shown(panel)) return;
    c.place(panel, Rect{0, 0, c.viewport().width, c.viewport().height});
    GameObject* card = c.under(panel, "menuBox");
    std::vector<GameObject*> controls;
    for (GameObject* child : panel->transform().children())
        if (child->getComponent<Button>() && child->activeSelf()) controls.push_back(child);
    bool side = ScreenPlan::sideways(c.viewport());
    int perColumn = side ? std::min<int>(4, static_cast<int>(controls.size()))
                         : static_cast<int>(controls.size());
    int columnsCount =
        perColumn > 0 ? (static_cast<int>(controls.size()) + perColumn - 1) / perColumn : 1;
    float w = std::min(area.w, 280.0f * static_cast<float>(columnsCount));
    float list = static_cast<float>(perColumn) * (kRow + 10 + kGap);
    float h = 2 * kMargin + 40 + list;
    Rect box = centred(area, w, std::min(area.h, h));
    c.place(card, box);
    Rect in = inset(box, 2 * kMargin, kMargin);
    cell(c, "menuTitle", takeTop(in, 34), ScreenPlan::kTitle);
    // A screen too short for the whole list scrolls it under the title.
    in = c.beginScroll("menu", in, list);
    std::vector<Rect> cols = columns(in, std::max(1, columnsCount), 2 * kGap);
    for (size_t i = 0; i < controls.size(); ++i) {
        Rect col = cols[i / static_cast<size_t>(std::max(1, perColumn))];
        std::vector<Rect> slots = rows(col, std::max(1, perColumn), kGap);
        Rect slot = slots[i % static_cast<size_t>(std::max(1, perColumn))];
        c.place(controls[i], centred(slot, slot.w, std::min(slot.h, kRow + 10)));
    }
    c.endScroll();
    placeSettings(c, area);
}

// The menu's settings page: a card of rows, each a control that steps through a setting's
// choices, or a volume between its down and up; it scrolls when the screen is too short.
void placeSettings(Ctx& c, const Rect& area) {
    GameObject* panel = c.find(SettingsPage::kPanel);
    if (!c.shown(panel)) return;
    c.place(panel, Rect{0, 0, c.viewport().width, c.viewport().height});
    const char* steps[] = {"settingsLanguage", "settingsNotation", "settingsTextSize"};
    const char* volumes[] = {"settingsMusic", "settingsEffects"};
    const float row = kRow + 4;
    const float list = 7 * (row + kGap) - kGap;
    Rect box = centred(area, std::min(area.w, 380.0f), std::min(area.h, 2 * kMargin + 40 + list));
    c.place(c.under(panel, "settingsBox"), box);
    Rect in = inset(box, 2 * kMargin, kMargin);
    cell(c, "settingsTitle", takeTop(in, 34), ScreenPlan::kTitle);
    in = c.beginScroll("settings", in, list);
    for (const char* name : steps) cell(c, name, takeTop(in, row, kGap));
    for (const char* name : volumes) {
        std::vector<Rect> three = columns(takeTop(in, row, kGap), {0.22f, 0.56f, 0.22f});
        std::string n = name;
        cell(c, n + "Down", three[0], ScreenPlan::kTitle);
        cell(c, n, three[1], ScreenPlan::kCaption);
        cell(c, n + "Up", three[2], ScreenPlan::kTitle);
    }
    cell(c, "settingsColourSafe", takeTop(in, row, kGap));
    cell(c, "settingsBack", centred(takeTop(in, row, kGap), std::min(in.w, 200.0f), row));
    c.endScroll();
}

// The menu's save panels: what an export did, and the run a code would bring in, asked
// before it replaces the run.
void placeSavePanels(Ctx& c, const Rect& area) {
    struct Panel {
        const char *name, *box, *title, *text;
        std::vector<const char*> buttons;
    };
    const Panel panels[] = {
        {"savePanel", "savePanelBox", "savePanelTitle", "savePanelText", {"savePanelClose"}},
        {"importPanel",
         "importPanelBox",
         "importPanelTitle",
         "importPanelText",
         {"importConfirm", "importCancel"}},
    };
    for (const Panel& p : panels) {
        GameObject* panel = c.find(p.name);
        if (!c.shown(panel)) continue;
        c.place(panel, Rect{0, 0, c.viewport().width, c.viewport().height});
        // Seven lines of words at most: the run, where it went, a long path.
        float words = 7 * c.lineHeight(ScreenPlan::kText) + 8;
        float height = 4 * kMargin + 34 + words + kRow + 8 + 2 * kGap;
        Rect box = centred(area, std::min(area.w, 480.0f), std::min(area.h, height));
        c.place(c.under(panel, p.box), box);
        Rect in = inset(box, 2 * kMargin, kMargin);
        c.place(c.under(panel, p.title), takeTop(in, 34), ScreenPlan::kTitle);
        Rect foot = takeBottom(in, kRow + 8);
        std::vector<Rect> cells = columns(
            centred(foot, std::min(foot.w, 200.0f * static_cast<float>(p.buttons.size())), foot.h),
            static_cast<int>(p.buttons.size()));
        for (size_t i = 0; i < p.buttons.size(); ++i)
            c.place(c.under(panel, p.buttons[i]), cells[i]);
        c.place(c.under(panel, p.text), in, ScreenPlan::kText);
    }
}

// The house adverts: the video with its picture, the banner strip, the splash and the
// interstitial card.
void placeAds(Ctx& c, const Rect& area, const Rect& field) {
    const Viewport& v = c.viewport();
    Rect whole{0, 0, v.width, v.height};
    bool side = ScreenPlan::sideways(v);
    if (GameObject* ad = c.find("adScreen"); c.shown(ad)) {
        c.place(ad, whole);
        Rect in = inset(area, kMargin);
        cell(c, "adClose", Rect{in.x + in.w - 96, in.y, 96, kRow});
        Rect picture, words;
        if (side) {
            std::vector<Rect> halves = columns(inset(in, 0, kRow + kGap), 2, 3 * kGap);
            picture = halves[0];
            words = centred(halves[1], halves[1].w, std::min(halves[1].h, 250.0f));
            // A short screen (large text) scrolls the words rather than crush the link.
            words = c.beginScroll("adWords", words, 34 + 22 + 30 + 10 + kRow + 8 + 6 * kGap);
            cell(c, "adTitle", takeTop(words, 34), ScreenPlan::kTitle + 2);
            cell(c, "adSponsor", takeTop(words, 22), ScreenPlan::kLeast);
        } else {
            takeTop(in, kRow);  // the close control's row
            cell(c, "adTitle", takeTop(in, 34), ScreenPlan::kTitle + 2);
            cell(c, "adSponsor", takeTop(in, 22), ScreenPlan::kLeast);
            words = takeBottom(in, 130, 2 * kGap);
            picture = in;
        }
        // The picture keeps its own drawing at one scale: the design shows it in x -21..21,
        // y -6..31 (world units).
        Rect design{screen::kCanvasWidth * 0.5f - 21 * screen::kPixelsPerUnit,
                    (screen::kHalfHeight - 31) * screen::kPixelsPerUnit,
                    42 * screen::kPixelsPerUnit, 37 * screen::kPixelsPerUnit};
        float scale = std::min(picture.w / design.w, picture.h / design.h);
        for (GameObject* child : ad->transform().children()) {
            const std::string& n = child->name();
            if (n == "adTitle" || n == "adSponsor" || n == "adCountdown" || n == "adProgress" ||
                n == "adProgressTrack" || n == "adLink" || n == "adClose")
                continue;
            c.placeUniform(child, design.center(), picture.center(), scale, scale);
        }
        cell(c, "adCountdown", takeTop(words, 30), ScreenPlan::kText);
        Rect bar = takeTop(words, 10, 3 * kGap);
        c.place(c.under(ad, "adProgressTrack"), bar);
        c.place(c.under(ad, "adProgress"), bar);
        cell(c, "adLink", centred(takeTop(words, kRow + 8), std::min(words.w, 240.0f), kRow + 8));
        c.endScroll();
    }
    if (GameObject* banner = c.find("adBanner"); c.shown(banner)) {
        bool top = Ctx::designRect(*banner).y < screen::kCanvasHeight * 0.5f;
        float h = kRow + 2 * kMargin;
        Rect strip = top ? Rect{field.x, field.y, field.w, h}
                         : Rect{field.x, field.y + field.h - h, field.w, h};
        // Too narrow for its title beside its controls, the strip takes a line for each.
        bool twoLines = field.w - 2 * kMargin - 48 - 84 - 2 * kGap < 150;
        if (twoLines) {
            h += c.lineHeight(ScreenPlan::kText) + kGap;
            strip = top ? Rect{field.x, field.y, field.w, h}
                        : Rect{field.x, field.y + field.h - h, field.w, h};
        }
        c.place(banner, strip);
        Rect in = inset(strip, kMargin, kMargin);
        Rect titleLine = twoLines ? takeTop(in, c.lineHeight(ScreenPlan::kText), kGap) : in;
        Rect close{in.x + in.w - 48, in.y, 48, in.h};
        Rect download{close.x - kGap - 84, in.y, 84, in.h};
        cell(c, "adBannerTitle",
             twoLines ? titleLine : Rect{in.x, in.y, download.x - kGap - in.x, in.h},
             ScreenPlan::kText);
        cell(c, "adBannerDownload", download);
        cell(c, "adBannerClose", close, ScreenPlan::kTitle);
    }
    if (GameObject* splash = c.find("adSplash"); c.shown(splash)) {
        c.place(splash, whole);
        Rect in = inset(area, kMargin);
        cell(c, "adSplashCountdown", Rect{in.x, in.y, 120, kRow}, ScreenPlan::kText);
        cell(c, "adSplashSkip", Rect{in.x + in.w - 96, in.y, 96, kRow});
        Rect middle = centred(in, in.w, 120);
        cell(c, "adSplashTitle", takeTop(middle, 56), 30);
        cell(c, "adSplashLine", takeTop(middle, 30), ScreenPlan::kText);
    }
    if (GameObject* inter = c.find("adInterstitial"); c.shown(inter)) {
        c.place(inter, whole);
        Rect card = centred(area, std::min(area.w - 2 * kMargin, 320.0f), std::min(area.h, 240.0f));
        c.place(c.under(inter, "adInterstitialCard"), card);
        Rect in = inset(card, 2 * kMargin);
        cell(c, "adInterstitialTitle", takeTop(in, 44), ScreenPlan::kTitle + 4);
        cell(c, "adInterstitialLine", takeTop(in, 30), ScreenPlan::kText);
        cell(c, "adInterstitialClose", centred(takeBottom(in, kRow + 6), 160, kRow + 6));
    }
}

// The advert test panel: its controls in a grid that fits.
void placeAdsTest(Ctx& c, const Rect& area) {
    GameObject* panel = c.find("adsTestPanel");
    if (!c.shown(panel)) return;
    c.place(panel, Rect{0, 0, c.viewport().width, c.viewport().height});
    Rect in = inset(area, kMargin);
    cell(c, "adsTestTitle", takeTop(in, 28), ScreenPlan::kTitle);
    cell(c, "infoText", takeBottom(in, 3 * c.lineHeight(ScreenPlan::kLeast) + 4),
         ScreenPlan::kLeast);
    std::vector<GameObject*> controls;
    for (GameObject* child : panel->transform().children())
        if (child->getComponent<Button>() || child->getComponent<InputField>())
            controls.push_back(child);
    int count = static_cast<int>(controls.size());
    int cols = std::max(2, static_cast<int>(std::ceil(static_cast<float>(count) * (kRow + kGap) /
                                                      std::max(1.0f, in.h))));
    cols = std::min(cols, 4);
    int perColumn = (count + cols - 1) / cols;
    // Rows too short for a finger scroll instead.
    float rowsHeight = static_cast<float>(perColumn) * (kRow + 4) - 4;
    in = c.beginScroll("adsTestPanel", in, rowsHeight);
    std::vector<Rect> colRects = columns(in, cols);
    for (int i = 0; i < count; ++i) {
        std::vector<Rect> slots = rows(colRects[static_cast<size_t>(i / perColumn)], perColumn, 4);
        Rect slot = slots[static_cast<size_t>(i % perColumn)];
        c.place(controls[static_cast<size_t>(i)], slot, ScreenPlan::kLeast);
        // An input field shows its name beside it, inside its cell.
        if (controls[static_cast<size_t>(i)]->getComponent<InputField>()) {
            std::vector<Rect> parts = columns(slot, {0.4f, 0.6f}, 4);
            c.place(c.find(controls[static_cast<size_t>(i)]->name() + "txt"), parts[0],
                    ScreenPlan::kLeast);
            c.place(controls[static_cast<size_t>(i)], parts[1], ScreenPlan::kLeast);
        }
    }
    c.endScroll();
}

// The heads-up controls that are not figures.
std::vector<GameObject*> headsUpControls(Ctx& c) {
    std::vector<GameObject*> out;
    GameObject* canvas = c.find("Canvas");
    for (const char* name : {"Jiasu", "GoumaiGuaiwu", "KejiYemian", "shuangbeijinbiBT"})
        for (GameObject* o : c.all(name))
            if (o->transform().parent() == canvas) {
                out.push_back(o);
                break;
            }
    return out;
}

// The economy's road, castle and mine, its gold left, refill bar and controls, in a box.
void placeEconomy(Ctx& c, Rect box) {
    float lh = c.lineHeight(ScreenPlan::kText);
    Rect viewRect = takeTop(
        box,
        std::min(box.w * (kEconomyTop - kEconomyBottom) / 54.0f, box.h - 2 * kRow - lh - 3 * kGap),
        kGap);
    c.out().views.push_back(WorldView::fit({-screen::kHalfWidth, kEconomyBottom},
                                           {screen::kHalfWidth, kEconomyTop}, viewRect));
    std::vector<Rect> gold = columns(takeTop(box, lh + 4, kGap), {0.55f, 0.45f});
    cell(c, "jinkuangjinbitxt", gold[0], ScreenPlan::kText);
    Rect bar = centred(gold[1], gold[1].w, 8);
    cell(c, "jinkuanghuifudi", bar);
    cell(c, "jinkuanghuifuIMAGE", bar);
    std::vector<Rect> one = columns(takeTop(box, kRow, kGap), 3);
    cell(c, "ChengbaoShengjibt", one[0]);
    cell(c, "GoumaiYouxiBi", one[1], ScreenPlan::kLeast);
    cell(c, "JinkuangShengjibt", one[2]);
    std::vector<Rect> two = columns(takeTop(box, kRow, kGap), 2);
    cell(c, "IsZidongShengji", two[0]);
    cell(c, "ZidongMaibi", two[1]);
}

float economyHeight(Ctx& c, float width) {
    float view = width * (kEconomyTop - kEconomyBottom) / 54.0f;
    return view + c.lineHeight(ScreenPlan::kText) + 4 + 2 * kRow + 3 * kGap;
}

// The battle's own controls: the active skill, agility, a bought level and taking a level,
// with the level-up marker on its button.
void placeActions(Ctx& c, const Rect& row, bool square = false) {
    std::vector<Rect> four = columns(row, 4);
    if (square) {
        std::vector<Rect> lines = rows(row, 2);
        std::vector<Rect> a = columns(lines[0], 2), b = columns(lines[1], 2);
        four = {a[0], a[1], b[0], b[1]};
    }
    // An active skill's button holds its price over its time left.
    for (auto [active, caption, timer] :
         {std::tuple{"xuedunanniuwuti", "xuedunanniutxt", "xueduntimetxt"},
          std::tuple{"xiqumofaanniuwuti", "xiqumofaanniuhuafeitxt", "xiqumofatimetxt"}}) {
        GameObject* button = c.find(active);
        c.place(button, four[0], ScreenPlan::kLeast);
        Rect inner = inset(four[0], 3, 2);
        Rect time = takeBottom(inner, c.lineHeight(ScreenPlan::kLeast), 0);
        c.place(c.under(button, caption), inner, ScreenPlan::kLeast);
        c.place(c.under(button, timer), time, ScreenPlan::kLeast);
    }
    cell(c, "MinjieBT", four[1]);
    cell(c, "GoumaiDengji", four[2], ScreenPlan::kLeast);
    cell(c, "JingYan", four[3]);
    c.place(c.find("shengjianniushanshuo"),
            Rect{four[3].x + four[3].w - 14, four[3].y - 8, 20, 20});
}

void placeExperience(Ctx& c, const Rect& bar) {
    cell(c, "jingyantiaodi", bar);
    cell(c, "jingyantiao", bar);
}

Main portrait(Ctx& c, bool economyOpen) {
    const Viewport& v = c.viewport();
    Rect safe = v.safe();
    Main m;
    m.full = safe;

    // The heads-up band, from the screen's real top edge: stage and level, gold and coins,
    // the stage's time and the play time, each pair in halves so the longest number fits; a
    // pair too long for halves (large text, a narrow phone) takes a line each.
    struct Pair {
        const char *left, *right;
        float em, leftLeast, rightEm;
    };
    const Pair pairs[3] = {
        {"guankashutxt", "zhujidengjitxt", ScreenPlan::kFigure, kLeastFigure, ScreenPlan::kFigure},
        {"jinbitxt", "youxibitxt", ScreenPlan::kFigure, kLeastFigure, ScreenPlan::kText},
        {"tongjitimetxt", "zonggongtimetxt", ScreenPlan::kText, ScreenPlan::kLeast,
         ScreenPlan::kText}};
    float half = (safe.w - 2 * kMargin - kGap) * 0.5f;
    bool split[3];
    float hudHeight = 4 + kGap + kRow + kGap;
    for (int i = 0; i < 3; ++i) {
        const Pair& p = pairs[i];
        split[i] = std::max(c.textWidth(p.left, p.em), c.textWidth(p.right, p.rightEm)) > half;
        float line = c.lineHeight(i < 2 ? ScreenPlan::kFigure : ScreenPlan::kText) + 2;
        hudHeight += split[i] ? 2 * line : line;
    }
    Rect band{0, 0, v.width, safe.y + hudHeight};
    c.backdrop(band, kBand, true);
    c.backdrop(Rect{0, band.h - 1, v.width, 1}, kBandEdge, true);
    Rect hud{safe.x + kMargin, safe.y + 4, safe.w - 2 * kMargin, hudHeight - 4};
    for (int i = 0; i < 3; ++i) {
        const Pair& p = pairs[i];
        float line = c.lineHeight(i < 2 ? ScreenPlan::kFigure : ScreenPlan::kText) + 2;
        float gap = i < 2 ? 0 : kGap;
        float leastRight = i == 0 ? kLeastFigure : ScreenPlan::kLeast;
        if (split[i]) {
            cell(c, p.left, takeTop(hud, line, 0), p.em, p.leftLeast);
            cell(c, p.right, takeTop(hud, line, gap), p.rightEm, leastRight);
            continue;
        }
        std::vector<Rect> two = columns(takeTop(hud, line, gap), 2);
        cell(c, p.left, two[0], p.em, p.leftLeast);
        cell(c, p.right, two[1], p.rightEm, leastRight);
    }
    std::vector<GameObject*> controls = headsUpControls(c);
    std::vector<Rect> slots =
        columns(takeTop(hud, kRow, kGap), std::max(1, static_cast<int>(controls.size())));
    for (size_t i = 0; i < controls.size(); ++i) c.place(controls[i], slots[i], ScreenPlan::kText);

    // The foot bar: the experience bar, the battle's controls and the tabs, to the real
    // bottom edge. Four controls too narrow for their words stand two by two.
    bool square = (safe.w - 2 * kMargin - 3 * kGap) / 4 < 76;
    float actions = square ? 2 * kRow + kGap : kRow;
    float footHeight = 6 + kGap + actions + kGap + kRow + kMargin;
    float footTop = safe.y + safe.h - footHeight;
    Rect foot{0, footTop, v.width, v.height - footTop};
    c.backdrop(foot, kBand, true);
    c.backdrop(Rect{0, foot.y, v.width, 1}, kBandEdge, true);
    Rect bar{safe.x + kMargin, foot.y + 4, safe.w - 2 * kMargin, footHeight - 4};
    placeExperience(c, takeTop(bar, 6, kGap));
    placeActions(c, takeTop(bar, actions, kGap), square);
    Rect tabs = takeTop(bar, kRow, 0);
    GameObject* tester = c.find("adsTestOpen");
    std::vector<Rect> tab = columns(
        tabs, tester ? std::vector<float>{0.45f, 0.3f, 0.25f} : std::vector<float>{0.65f, 0.35f});
    cell(c, ScreenPlan::kEconomyTab, tab[0]);
    cell(c, Menu::kCorner, tab[1]);
    if (tester) cell(c, "adsTestOpen", tab[2], ScreenPlan::kLeast);

    // The battle between the bars, as wide as the screen, or as wide as its height lets the
    // whole battle show (a screen nearly square), the rest of the width its ground's colour.
    m.field = Rect{safe.x, band.h, safe.w, foot.y - band.h};
    float scale = std::min(m.field.w / screen::kCanvasWidth,
                           m.field.h / ((kBattleTop - kBattleBottom) * screen::kPixelsPerUnit));
    float worldWidth = screen::kCanvasWidth * scale;
    if (worldWidth < m.field.w - 1) {
        c.backdrop(Rect{0, m.field.y, v.width, m.field.h}, kBand, false);
        m.field.x += (m.field.w - worldWidth) * 0.5f;
        m.field.w = worldWidth;
    }
    float unit = screen::kPixelsPerUnit * scale;
    float bottom = std::max(-screen::kHalfHeight, kBattleTop - m.field.h / unit);
    float top = kBattleTop;
    // A screen taller than the world shows all of it.
    if (bottom == -screen::kHalfHeight)
        top = std::min(screen::kHalfHeight, bottom + m.field.h / unit);
    Rect shown = m.field;
    // What lies over the field takes the screen's width when the battle stands narrower than
    // a phone's (large text leaves the field short, so the battle narrow).
    Rect wide = m.field.w < 320 ? Rect{safe.x, m.field.y, safe.w, m.field.h} : m.field;
    float sheet = economyOpen ? economyHeight(c, wide.w - 2 * kMargin) + 2 * kMargin : 0.0f;
    float panels = std::max(sheet, 180.0f);
    m.economy = Rect{wide.x, wide.y + wide.h - panels, wide.w, panels};
    if (economyOpen) {
        // The sheet covers the foot of the field; the battle's view stops above it.
        Rect sheetRect{wide.x, wide.y + wide.h - sheet, wide.w, sheet};
        shown.h -= sheet;
        c.backdrop(sheetRect, kSheet, false);
        placeEconomy(c, inset(sheetRect, kMargin));
    } else {
        for (const char* name : kEconomyControls) c.hide(name);
    }
    WorldView battle;
    battle.min = glm::vec2(-screen::kHalfWidth, std::max(bottom, top - shown.h / unit));
    battle.max = glm::vec2(screen::kHalfWidth, top);
    battle.scale = scale;
    float worldHeight = (battle.max.y - battle.min.y) * unit;
    battle.offset = glm::vec2(shown.x, shown.y + std::max(0.0f, (shown.h - worldHeight) * 0.5f));
    c.out().views.insert(c.out().views.begin(), battle);
    m.battle = battle;

    // Over the top of the field: the multiplied gold's line while a bonus runs, the boss's
    // bar while a boss lives.
    float y = m.field.y;
    if (bonusRuns()) {
        // Two lines when the words are too long for one.
        float goldLines =
            c.textWidth("shuangbeijinbitxt", ScreenPlan::kLeast) > m.field.w - 2 * kMargin ? 2.0f
                                                                                           : 1.0f;
        Rect gold{m.field.x, y, m.field.w, goldLines * c.lineHeight(ScreenPlan::kLeast) + 4};
        c.backdrop(gold, kShade, true);
        cell(c, "shuangbeijinbitxt", inset(gold, kMargin, 0), ScreenPlan::kLeast);
        y += gold.h;
    } else {
        c.hide("shuangbeijinbitxt");
    }
    Rect boss = placeBossBar(c, Rect{m.field.x + kMargin, y + kGap, m.field.w - 2 * kMargin, 0});
    if (boss.h > 0) y = boss.y + boss.h;
    c.out().warning = Rect{m.field.x + kMargin, y + 6, m.field.w - 2 * kMargin, 40};
    m.hintTop = Rect{m.field.x, y + kGap, m.field.w, 0};
    float floor =
        std::min(battle.toScreen(glm::vec3(0, kHintFloor, 0)).y, shown.y + shown.h - kGap);
    m.hintBottom = Rect{m.field.x, m.field.y, m.field.w, floor - m.field.y};
    m.panels = m.field;
    return m;
}

Main landscape(Ctx& c) {
    const Viewport& v = c.viewport();
    Rect safe = v.safe();
    Main m;
    m.full = safe;
    c.backdrop(Rect{0, 0, v.width, v.height}, kBand, false);

    float battleUnits = kBattleTop - kBattleBottom;
    float scale = safe.h / (battleUnits * screen::kPixelsPerUnit);
    float battleWidth = screen::kCanvasWidth * scale;
    float left = std::clamp(safe.w * 0.25f, 180.0f, 320.0f);
    float right = std::clamp(safe.w * 0.31f, 220.0f, 380.0f);
    if (left + right + battleWidth > safe.w) {
        // The columns keep their least width; the battle gives way.
        battleWidth = std::max(120.0f, safe.w - left - right);
        scale = battleWidth / screen::kCanvasWidth;
    }
    float spare = std::max(0.0f, safe.w - left - right - battleWidth);
    float grow = std::min(spare * 0.5f, 60.0f);
    left += grow;
    right += grow;
    spare -= 2 * grow;
    float x = safe.x + spare * 0.5f;
    Rect leftColumn{x, safe.y, left, safe.h};
    m.field = Rect{x + left, safe.y, battleWidth, safe.h};
    Rect rightColumn{x + left + battleWidth, safe.y, right, safe.h};
    c.backdrop(Rect{m.field.x - 1, 0, 1, v.height}, kBandEdge, false);
    c.backdrop(Rect{rightColumn.x, 0, 1, v.height}, kBandEdge, false);

    WorldView battle;
    float unit = screen::kPixelsPerUnit * scale;
    float shownUnits = std::min(screen::kHalfHeight * 2, m.field.h / unit);
    float top =
        std::min(screen::kHalfHeight, kBattleTop + std::max(0.0f, shownUnits - battleUnits) * 0.5f);
    battle.min = glm::vec2(-screen::kHalfWidth, top - shownUnits);
    battle.max = glm::vec2(screen::kHalfWidth, top);
    battle.scale = scale;
    battle.offset = glm::vec2(m.field.x, m.field.y + (m.field.h - shownUnits * unit) * 0.5f);
    c.out().views.insert(c.out().views.begin(), battle);
    m.battle = battle;

    // The figures and the heads-up's controls on the left; a column too short for them all
    // (large text on a small phone) scrolls.
    Rect col = inset(leftColumn, kMargin, kMargin);
    float lhFigure = c.lineHeight(ScreenPlan::kFigure), lhText = c.lineHeight(ScreenPlan::kText);
    float goldLine = bonusRuns() ? 2 * c.lineHeight(ScreenPlan::kLeast) + 2 : 0.0f;
    std::vector<GameObject*> controls = headsUpControls(c);
    controls.push_back(c.find(Menu::kCorner));
    controls.push_back(c.find("adsTestOpen"));
    controls.erase(std::remove(controls.begin(), controls.end(), nullptr), controls.end());
    int lines = (static_cast<int>(controls.size()) + 1) / 2;
    float gridHeight = static_cast<float>(lines) * (kRow + kGap) - kGap;
    float needed = 3 * (lhFigure + 6) + 3 * (lhText + 4) + goldLine + kGap + gridHeight;
    col = c.beginScroll("headsUp", col, needed);
    for (const char* name : kFigures)
        cell(c, name, takeTop(col, lhFigure + 4, 2), ScreenPlan::kFigure, kLeastFigure);
    for (const char* name : kMinor) cell(c, name, takeTop(col, lhText + 2, 2), ScreenPlan::kText);
    if (bonusRuns())
        cell(c, "shuangbeijinbitxt", takeTop(col, goldLine, kGap), ScreenPlan::kLeast);
    else
        c.hide("shuangbeijinbitxt");
    Rect grid = takeBottom(col, gridHeight, 0);
    std::vector<Rect> gridRows = rows(grid, std::max(1, lines), kGap);
    for (size_t i = 0; i < controls.size(); ++i) {
        std::vector<Rect> two = columns(gridRows[i / 2], 2);
        c.place(controls[i], two[i % 2], ScreenPlan::kText);
    }
    c.endScroll();
    c.hide(ScreenPlan::kEconomyTab);

    // The economy and the battle's controls on the right, the battle's nearest the thumb.
    Rect r = inset(rightColumn, kMargin, kMargin);
    placeActions(c, takeBottom(r, 2 * kRow + kGap, kGap), true);
    placeExperience(c, takeBottom(r, 6, kGap));
    m.economy = rightColumn;
    placeEconomy(c, r);
    Rect bar =
        placeBossBar(c, Rect{m.field.x + kMargin, m.field.y + kMargin, m.field.w - 2 * kMargin, 0});
    float below = bar.h > 0 ? bar.y + bar.h : m.field.y;
    c.out().warning = Rect{m.field.x + kMargin, below + 8, m.field.w - 2 * kMargin, 40};
    m.hintTop = Rect{m.field.x, below + kGap, m.field.w, 0};
    m.hintBottom = Rect{m.field.x, m.field.y, m.field.w,
                        battle.toScreen(glm::vec3(0, kHintFloor, 0)).y - m.field.y};
    m.panels = Rect{m.field.x, safe.y, rightColumn.x + rightColumn.w - m.field.x, safe.h};
    return m;
}

}  // namespace

bool ScreenPlan::sideways(const Viewport& v) {
    // On its side when it is clearly wider than tall: the battle stands at full height with
    // a column each side (a screen nearly square is laid out upright).
    Rect safe = v.safe();
    return safe.w > safe.h * 1.3f;
}

void ScreenPlan::setEconomyOpen(bool open) {
    economyOpen_ = open;
    if (Button* b = tab_ ? tab_->getComponent<Button>() : nullptr)
        b->color = open ? kit::rgb(0x3D6B8E) : kit::rgb(0x2F4A63);
}

void ScreenPlan::setTextScale(float scale) {
    textScale_ = std::clamp(scale, 1.0f, 2.0f);
}

void ScreenPlan::attach(Scene& scene) {
    if (tab_) return;
    GameObject* canvas = scene.findIncludingHidden("Canvas");
    if (!canvas) return;
    Button* tab = kit::button(scene, canvas, kEconomyTab, {-8, -46.4f}, {14, 2.6f}, "经济", "");
    tab->onClick.addListener([this] { setEconomyOpen(!economyOpen_); });
    tab_ = &tab->gameObject();
    setEconomyOpen(economyOpen_);
}

std::uint64_t ScreenPlan::shapeKey(const Scene& scene, const Viewport& v) const {
    Digest d;
    d.add(&scene);
    d.add(v.width);
    d.add(v.height);
    d.add(v.pixelRatio);
    d.add(v.safeTop);
    d.add(v.safeRight);
    d.add(v.safeBottom);
    d.add(v.safeLeft);
    d.add(economyOpen_);
    d.add(lineHeightPerEm_);
    d.add(textScale_);
    for (const auto& [id, offset] : scrolled_) {
        for (char ch : id) d.add(ch);
        d.add(offset);
    }
    d.add(bonusRuns());
    // What is shown, and where the skill cards stand: the rules move them to their slots.
    struct Walk {
        Digest& d;
        void operator()(const GameObject& o, bool cards) {
            d.add(o.id().slot);
            d.add(o.activeSelf());
            if (cards) d.add(o.transform().position());
            // The heads-up's figures take a line each when they grow too long for halves.
            if (o.name() == "shuangbeijinbitxt" ||
                std::find(std::begin(kHeadsUp), std::end(kHeadsUp), o.name()) != std::end(kHeadsUp))
                if (const Label* l = o.getComponent<Label>()) d.add(l->text.size());
            if (o.name() == "TanchuXinXi") return;  // its copies rise: they follow the holder
            bool offer = o.name() == "guaiwushengjimianban";
            for (const GameObject* child : o.transform().children()) (*this)(*child, offer);
        }
    } walk{d};
    for (const GameObject* root : scene.roots())
        if (root->getComponent<Canvas>()) walk(*root, false);
    return d.h;
}

float ScreenPlan::uiScale(const Viewport& v) {
    // Phones, and windows of a phone's size, keep one unit a point; a big window or a tablet
    // shows a phone's screen grown, so its texts and controls keep their share of it.
    float grow = sideways(v) ? std::min(v.width / 900.0f, v.height / 450.0f)
                             : std::min(v.width / 420.0f, v.height / 760.0f);
    return std::clamp(std::floor(grow * 8.0f) / 8.0f, 1.0f, 2.5f);
}

const ScreenLayout& ScreenPlan::layout(const Scene& scene, const Viewport& screenViewport) {
    std::uint64_t key = shapeKey(scene, screenViewport);
    if (key == key_ && !layout_.views.empty()) return layout_;
    key_ = key;
    layout_ = ScreenLayout{};
    // Larger text is the phone's layout grown: texts, controls and gaps alike.
    float grow = uiScale(screenViewport) * textScale_;
    Viewport viewport = screenViewport;
    viewport.width /= grow;
    viewport.height /= grow;
    viewport.safeTop /= grow;
    viewport.safeRight /= grow;
    viewport.safeBottom /= grow;
    viewport.safeLeft /= grow;
    viewport.pixelRatio *= grow;
    layout_.uiScale = grow;
    layout_.viewport = viewport;
    layout_.key = key;
    layout_.minLineHeight = lineHeightPerEm_ * kLeast;
    // Anything no rule below places: the whole canvas fitted, as before.
    screen::Letterbox box = screen::Letterbox::fit(viewport.width, viewport.height);
    layout_.canvas.scale = glm::vec2(box.scale);
    layout_.canvas.offset = box.offset;
    layout_.canvas.textScale = box.scale;
    layout_.canvas.minLineHeight = layout_.minLineHeight;

    std::map<std::string, float> offsets = scrolled_;
    Ctx c(scene, layout_, lineHeightPerEm_, offsets);
    bool side = sideways(viewport);
    Main m = side ? landscape(c) : portrait(c, economyOpen_);
    // A screen over the whole of it leaves nothing of the bars to press: their controls go
    // with it, but for the menu's over the run's setup, where it keeps the corner below the
    // screen's own controls (the window's menu also opens with Esc).
    bool setup = c.shown(c.find("wuqixuanzejiemian")) || c.shown(c.find("fujixuanzejiemian"));
    for (const char* name :
         {"wuqixuanzejiemian", "fujixuanzejiemian", "kejiyemianwuti", "adsTestPanel", "adScreen",
          "adSplash", "adInterstitial", Menu::kPanel})
        if (c.shown(c.find(name))) {
            c.hide(kEconomyTab);
            c.hide("adsTestOpen");
            if (std::string_view(name) != "wuqixuanzejiemian" &&
                std::string_view(name) != "fujixuanzejiemian")
                c.hide(Menu::kCorner);
        }
    Rect setupArea = inset(m.full, kMargin);
    if (setup) {
        // The menu's corner stays at the foot, under the setup's own controls.
        GameObject* corner = c.find(Menu::kCorner);
        Rect at{m.full.x + kMargin, m.full.y + m.full.h - kRow - kMargin, 120, kRow};
        c.place(corner, at);
        setupArea.h -= kRow + kMargin;
    }
    placePopup(c, m.battle);
    placeEconomyPanels(c, m.economy);
    placeOffer(c, m.panels);
    placeEnd(c, "silewuti", "silewutitxt", m.field, m.full);
    placeEnd(c, "tongguanwuti", "tongguanshuoming", m.field, m.full);
    placeTech(c, inset(m.full, kMargin));
    placeSetup(c, setupArea);
    placeCompanions(c, setupArea);
    placeAdsTest(c, m.full);
    placeAds(c, m.full, m.field);
    placeMenu(c, inset(m.full, kMargin));
    placeSavePanels(c, inset(m.full, kMargin));
    placeRecords(c, inset(m.full, kMargin));
    // The boss's bar and banner and the hints belong to the open battle: a screen or panel
    // over it takes them away while it is up (the hints stay beside the mine's and the
    // castle's upgrades, which leave the battle in view).
    bool covered = c.shown(c.find(Menu::kPanel)), hintsAway = covered;
    for (const std::string& name : sampleScenePanels())
        if (c.shown(c.find(name))) {
            hintsAway = true;
            if (name != "jinkuangshengjimianban" && name != "chengbaoshengjimianban")
                covered = true;
        }
    if (covered) {
        c.hide(BossBar::kBar);
        c.hide(BossBar::kBanner);
    } else {
        placeBanner(c, m.battle);
    }
    if (hintsAway) {
        for (const Hints::Hint& h : Hints::hints()) c.hide(h.object);
        c.hide(Hints::kRing);
    } else
        placeHint(c, m);
    // A scroll that is gone (its panel closed) starts at its top when it comes back.
    scrolled_.clear();
    for (const ScreenLayout::Scroll& s : layout_.scrolls) scrolled_[s.id] = s.offset;
    return layout_;
}

bool ScreenPlan::scrollBy(const std::string& id, float dy) {
    for (const ScreenLayout::Scroll& s : layout_.scrolls) {
        if (s.id != id) continue;
        float to = std::clamp(s.offset + dy, 0.0f, s.most());
        if (to == s.offset) return false;
        scrolled_[id] = to;
        return true;
    }
    return false;
}

bool ScreenPlan::scrollAt(glm::vec2 point, float dy) {
    const ScreenLayout::Scroll* s = layout_.scrollAt(point);
    return s && scrollBy(s->id, dy);
}

bool ScreenPlan::reveal(const std::string& id, const Rect& rect) {
    for (const ScreenLayout::Scroll& s : layout_.scrolls) {
        if (s.id != id) continue;
        float dy = 0;
        if (rect.y < s.view.y) dy = rect.y - s.view.y - kGap;
        if (rect.y + rect.h > s.view.y + s.view.h)
            dy = rect.y + rect.h - s.view.y - s.view.h + kGap;
        return dy != 0 && scrollBy(id, dy);
    }
    return false;
}

}  // namespace qm
