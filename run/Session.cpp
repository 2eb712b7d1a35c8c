/*
 * Sets up one run of the game around a store, steps it frame by frame, saves it at the end and
 * reports its state as JSON. The constructor only registers the scene; load() brings it up. LuoJi
 * and KeJi hold the state that end() saves and dump() reports, and both methods pass over
 * whichever of them is absent. Taking a dump is not a pure read, since it empties the log.
 */
#include "run/Session.h"

#include <fmt/format.h>

#include <string>

#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "enemies/Boss.h"
#include "enemies/Tangke.h"
#include "game/AdScreens.h"
#include "game/SampleScene.h"
#include "hero/Player.h"

namespace qm {

Session::Session(Store& store, uint32_t seed) : store_(store), random_(seed) {
    engine_ = std::make_unique<Engine>(store_, random_, log_);
    registerSampleScene(*engine_);
    ads_ = std::make_unique<ads::LocalAdNetwork>(*engine_);
    ads_->setScreens(makeAdScreens());
    // Installed with its screens already set. ads_ remains the owner; install() is given a plain
    // pointer.
    ads::AdNetwork::install(ads_.get());
}

// Left alone, members are destroyed in reverse order of declaration, ads_ before engine_, so both
// are reset by hand here.
Session::~Session() {
    // The scene lets go of its adverts before the network that made them goes.
    engine_.reset();
    ads_.reset();
}

void Session::load() {
    engine_->loadScene(kSampleScene);
}

void Session::frames(long count, double realSeconds) {
    for (long i = 0; i < count; ++i) {
        engine_->frame(realSeconds);
        if (afterFrame_) {
            afterFrame_();
            settle();
        }
        // Comes after the settling, so it looks at the scene the next frame will run on, not one
        // about to be replaced.
        if (watcher_) watcher_();
    }
}

std::string Session::end() {
    // A restart asked for in the last moment happens first, so the old run is not saved
    // back over the erased store.
    engine_->applyPendingLoad();
    if (LuoJi* l = LuoJi::_luoji.get()) l->Baocun();
    if (KeJi* k = KeJi::_keji.get()) k->Baocun();
    // The flush has to follow both saves, or it could miss what they write, and the problem is
    // read last so that it covers this flush.
    store_.flush();
    return store_.saveProblem();
}

namespace {

// Floats as their shortest text reads, so 0.1f shows as 0.1.
nlohmann::json number(float f) {
    // JSON numbers are doubles, and widening 0.1f directly would print 0.10000000149011612. Going
    // through the text "0.1" gives the double nearest to 0.1. Infinity and NaN survive the round
    // trip and are printed as null.
    return std::stod(fmt::format("{}", f));
}

// The kind is kept: an int prints as 1, a float of the same value as 1.0.
nlohmann::json value(const Store::Value& v) {
    return v.kind == Store::Kind::Int ? nlohmann::json(v.i) : number(v.f);
}

}  // namespace

nlohmann::json Session::dump() {
    using nlohmann::json;
    json out;
    // Made an object explicitly, because a default json value is null and an empty store would
    // print as that instead of {}. The same goes for the objects and arrays below.
    json store = json::object();
    for (auto& [key, v] : store_.entries()) store[key] = value(v);
    out["store"] = store;

    json fields = json::object();
    json labels = json::object();
    json shown = json::array();
    json enemyList = json::array();
    json heroList = json::array();
    int enemies = 0, heroes = 0;
    if (LuoJi* l = LuoJi::Luoji11()) {
        for (const LuoJi::Key& k : LuoJi::keys()) fields[k.name] = value(l->keyValue(k));
        for (const LuoJi::LabelField& f : LuoJi::labelFields())
            if (Label* label = (l->*f.field).get()) labels[f.name] = label->text;
        // Counts every child of the base, while the list below takes only those with a Tangke or
        // Boss component, so the count can exceed the list's length. Heroes are counted and listed
        // the same way.
        enemies = l->tankejidi ? l->tankejidi->transform().childCount() : 0;
        if (GameObject* base = l->tankejidi.get())
            for (GameObject* e : base->transform().children()) {
                glm::vec3 p = e->transform().position();
                if (auto* t = e->getComponent<Tangke>())
                    enemyList.push_back({{"kind", "tank"},
                                         {"x", number(p.x)},
                                         {"y", number(p.y)},
                                         {"hp", t->tankexianyouxueliang},
                                         {"maxHp", t->tankexueliang}});
                else if (auto* b = e->getComponent<Boss>())
                    enemyList.push_back({{"kind", "boss"},
                                         {"x", number(p.x)},
                                         {"y", number(p.y)},
                                         {"hp", b->bossxianyouxueliang},
                                         {"maxHp", b->bosszongxueliang}});
            }
        heroes = l->playchushengdi ? l->playchushengdi->transform().childCount() : 0;
        if (GameObject* spawn = l->playchushengdi.get())
            for (GameObject* h : spawn->transform().children())
                if (auto* u = h->getComponent<Player>()) {
                    glm::vec3 p = h->transform().position();
                    heroList.push_back({{"x", number(p.x)},
                                        {"y", number(p.y)},
                                        {"hp", u->xianxue},
                                        {"maxHp", u->zongxue},
                                        {"mana", u->xianyoumoli},
                                        {"maxMana", u->zongmoli}});
                }
    }
    if (KeJi* k = KeJi::KeJi11()) {
        // Goes into the same two objects as LuoJi's entries, so a name used by both would end up
        // with KeJi's value.
        for (const KeJi::Key& key : KeJi::keys()) fields[key.name] = k->*key.field;
        for (const KeJi::LabelField& f : KeJi::labelFields())
            if (Label* label = (k->*f.field).get()) labels[f.name] = label->text;
    }
    if (Scene* scene = engine_->scene())
        for (const std::string& name : sampleScenePanels())
            for (GameObject* o : scene->findAllIncludingHidden(name))
                if (o->activeInHierarchy()) {
                    // A name is listed once, however many objects bear it, as soon as one of them
                    // is active together with all its parents.
                    shown.push_back(name);
                    break;
                }
    out["fields"] = fields;
    out["labels"] = labels;
    out["timeScale"] = number(engine_->clock().timeScale());
    out["counts"] = {{"enemies", enemies}, {"heroes", heroes}};
    out["enemies"] = enemyList;
    out["heroes"] = heroList;
    out["shown"] = shown;

    json messages = json::array();
    for (const std::string& m : log_.messages()) messages.push_back(m);
    json lines = json::array();
    for (const Log::Line& line : log_.lines())
        lines.push_back(line.level == Log::Level::Error ? "error: " + line.text : line.text);
    // Both lists are copied by now; clearing any earlier would drop entries from this report.
    log_.clear();
    out["messages"] = messages;
    out["log"] = lines;
    return out;
}

}  // namespace qm
