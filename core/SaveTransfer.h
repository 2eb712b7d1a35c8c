#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/SaveCode.h"
#include "platform/Store.h"

namespace qm::savetransfer {

// A save code read and checked against this game's keys: what an import would write.
struct Offer {
    savecode::Problem problem = savecode::Problem::None;
    std::string error;  // one line; "" when the code can be imported
    savecode::Contents contents;
    // What the player is shown before saying yes.
    int32_t stage = 1, level = 0, gold = 100;
    bool ok() const { return problem == savecode::Problem::None; }
};

// The save as a code: every stored key the game knows. Keys it does not know (a script's,
// say) cannot be imported and are left out; their names go to leftOut.
std::string makeCode(const Store& store, int64_t nowMs, std::vector<std::string>* leftOut,
                     std::string& error);
// Reads and checks a code: its text as pasted, or as a .qmsave file holds it.
Offer readCode(const std::string& text);
// "" when the values can be a save of this game, else what is wrong (the first fault found):
// a key it does not know, a key of the wrong kind, or a value out of the key's range.
std::string checkValues(const std::map<std::string, Store::Value>& values);

// When the code was made, in local time, "2026-12-24 08:30".
std::string exportedAtText(int64_t ms);
// The run an offer holds, for the command line.
std::string describe(const Offer& offer);

// The key's lowest and highest value (floats: also finite), as the key tables bound it.
struct Range {
    double low, high;
};
Range rangeOf(const std::string& key);

}  // namespace qm::savetransfer
