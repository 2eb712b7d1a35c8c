#pragma once

#include <cstdint>
#include <string>

#include "platform/Log.h"
#include "platform/Store.h"

namespace qm {

// Reading a stored key the way the key tables describe it. A save is outside input: a value
// of the other kind is converted when that is exact, else kept aside under KEY.kept; a value
// outside the range the game can reach is brought to its nearest end; a NaN reads as the
// default. Each of these is reported on the log, saying what the game uses instead.
namespace stored {

int32_t readInt(Store& store, Log& log, const char* key, int32_t fallback, int32_t least,
                int32_t most);
float readFloat(Store& store, Log& log, const char* key, float fallback, float least, float most);

// Where a value that could not be read as its kind is kept.
std::string keptName(const char* key);

}  // namespace stored

}  // namespace qm
