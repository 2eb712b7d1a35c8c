#pragma once

#include <map>
#include <string>

#include "platform/Store.h"

namespace qm {

// The whole save as the text the page keeps in one IndexedDB record:
//   {"ints":{"KEY":123,...},"floats":{"KEY":BITS,...}}
// Floats travel as the 32 bits of their value, so -0, NaN and every last digit come back as
// they went.
namespace saverecord {

std::string encode(const std::map<std::string, Store::Value>& values);
// Returns "" and fills out, or says what is wrong with the text (out is left untouched).
std::string decode(const std::string& text, std::map<std::string, Store::Value>& out);

}  // namespace saverecord

}  // namespace qm
