/*
 * Turns a store into a text code and reads such a code back as an Offer, without writing to any
 * store. One table, built from the LuoJi and KeJi keys, decides both what makeCode exports and
 * what checkValues accepts. readCode decodes first, then checks, and only then fills in the
 * contents and the figures that describe prints.
 */
#include "core/SaveTransfer.h"

#include <fmt/format.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <ctime>

#include "core/KeJi.h"
#include "core/LuoJi.h"

namespace qm::savetransfer {

namespace {

// Doubles hold every int32 and every float exactly, so one pair of bounds serves both kinds.
struct Known {
    Store::Kind kind;
    Range range;
};

const std::map<std::string, Known>& knownKeys() {
    static const std::map<std::string, Known> known = [] {
        std::map<std::string, Known> out;
        // The key tables' bounds: what the game's rules can make of each field.
        for (const LuoJi::Key& k : LuoJi::keys())
            out[k.name] = {
                k.kind,
                k.kind == Store::Kind::Int
                    ? Range{static_cast<double>(k.intLeast), static_cast<double>(k.intMost)}
                    : Range{static_cast<double>(k.floatLeast), static_cast<double>(k.floatMost)}};
        // KeJi keys are all whole numbers, so the kind is fixed here. A name in both tables would
        // end up with these bounds, as they are written last.
        for (const KeJi::Key& k : KeJi::keys())
            out[k.name] = {Store::Kind::Int,
                           Range{static_cast<double>(k.least), static_cast<double>(k.most)}};
        return out;
    }();
    return known;
}

const char* kindName(Store::Kind kind) {
    return kind == Store::Kind::Int ? "a whole number (int)" : "a float";
}

// A bound at the edge of the float range is no real limit: -FLT_MAX to 100 reads "any to 100". The
// int limits are far smaller and print as digits.
std::string number(double v) {
    if (v >= FLT_MAX) return "any";
    if (v <= -FLT_MAX) return "any";
    return fmt::format("{}", v);
}

// The value a loaded run would have: the stored one, else the key's default.
int32_t shown(const std::map<std::string, Store::Value>& values, const char* key) {
    // A stored value of the wrong kind counts as missing, and a key LuoJi does not list gives 0.
    auto it = values.find(key);
    if (it != values.end() && it->second.kind == Store::Kind::Int) return it->second.i;
    const LuoJi::Key* k = LuoJi::key(key);
    return k ? k->intDefault : 0;
}

// Text from outside goes into one line of plain characters.
std::string printable(const std::string& text) {
    std::string out;
    // The cast keeps UTF-8 bytes of 0x80 and up from comparing as negative where char is signed,
    // which would turn them into '?'.
    for (char c : text) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    return out;
}

}  // namespace

// An unknown key gets low 0 above high -1, an empty range that no value fits.
Range rangeOf(const std::string& key) {
    auto it = knownKeys().find(key);
    return it == knownKeys().end() ? Range{0, -1} : it->second.range;
}

std::string checkValues(const std::map<std::string, Store::Value>& values) {
    for (const auto& [key, v] : values) {
        auto it = knownKeys().find(key);
        if (it == knownKeys().end())
            return "the code holds a key this game does not know: '" + key.substr(0, 60) + "'";
        const Known& k = it->second;
        // Nothing is converted here, unlike in stored::readInt: a float 3.0 under an int key is
        // refused.
        if (v.kind != k.kind)
            return "the key '" + key + "' should hold " + kindName(k.kind) + ", not " +
                   kindName(v.kind);
        const double value = v.kind == Store::Kind::Int ? v.i : static_cast<double>(v.f);
        // Has to come before the range test: NaN compares false with both bounds and would pass
        // it.
        if (v.kind == Store::Kind::Float && !std::isfinite(v.f))
            return "the key '" + key + "' holds " + fmt::format("{}", v.f) + ", not a number";
        if (value < k.range.low || value > k.range.high)
            return "the key '" + key + "' holds " + fmt::format("{}", value) +
                   ", out of its range " + number(k.range.low) + " to " + number(k.range.high);
    }
    return "";
}

std::string makeCode(const Store& store, int64_t nowMs, std::vector<std::string>* leftOut,
                     std::string& error) {
    savecode::Contents c;
    c.exportedAtMs = nowMs;
    c.gameVersion = QM_VERSION;
    // A single unknown key would make checkValues refuse the whole code on import. leftOut may be
    // null; the names are then dropped.
    for (const auto& [key, v] : store.entries()) {
        if (knownKeys().count(key))
            c.values.emplace(key, v);
        else if (leftOut)
            leftOut->push_back(key);
    }
    return savecode::toText(c, error);
}

Offer readCode(const std::string& text) {
    Offer offer;
    savecode::Decoded d = savecode::fromText(text);
    offer.problem = d.problem;
    offer.error = d.message;
    if (!offer.ok()) return offer;
    if (std::string why = checkValues(d.contents.values); !why.empty()) {
        offer.problem = savecode::Problem::Content;
        offer.error = why;
        return offer;
    }
    // Moved only after the check, so a refused offer has empty contents and its default figures.
    // d.contents is spent from here on; read offer.contents.
    offer.contents = std::move(d.contents);
    // What the run shows once loaded, defaults included.
    offer.stage = shown(offer.contents.values, "guanka");
    offer.level = shown(offer.contents.values, "zhujidengji");
    offer.gold = shown(offer.contents.values, "jinbi");
    return offer;
}

std::string exportedAtText(int64_t ms) {
    // Whole seconds are enough, as the text stops at minutes. localtime_r returns null when the
    // year does not fit its int.
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return "an unknown time";
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

std::string describe(const Offer& offer) {
    return fmt::format(
        "stage {}, level {}, {} gold, exported {} by Quellmark {}", offer.stage, offer.level,
        offer.gold, exportedAtText(offer.contents.exportedAtMs),
        offer.contents.gameVersion.empty() ? "?" : printable(offer.contents.gameVersion));
}

}  // namespace qm::savetransfer
