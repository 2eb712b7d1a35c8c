#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/Store.h"

namespace qm::savecode {

// A whole save as one piece of text a player can paste in a chat or keep in a .qmsave file.
//
// The bytes, little-endian:
//   0  "QMSV"                       magic
//   4  u8   format version          (kFormat; older ones stay readable)
//   5  u32  length                  of all the bytes, header included
//   9  u32  CRC-32                  of every byte but these four
//   13 i64  exported at             milliseconds since 1970 (UTC)
//   21 u8 n, n bytes                version of the game that wrote it
//   .. u32  body length             before compression
//   .. zlib stream of the body:     u16 count, then per key: u8 n, n bytes of name,
//                                   u8 kind (0 int, 1 float), u32 value (the float's bits)
// The text is those bytes in base64url without padding; whitespace in it is ignored.

inline constexpr uint8_t kFormat = 1;

struct Contents {
    uint8_t format = kFormat;
    int64_t exportedAtMs = 0;
    std::string gameVersion;
    std::map<std::string, Store::Value> values;
};

// Why a code is refused; the message says the details.
enum class Problem {
    None,
    NotACode,   // not text of a code, or not our magic
    Cut,        // fewer bytes than the header says
    Damaged,    // the checksum does not match (or more bytes than the header says)
    Version,    // a format this game does not know
    Malformed,  // checksum right, content wrong: a broken writer
    Content,    // a sound code whose keys or values the game refuses (see core/SaveTransfer.h)
};

struct Decoded {
    Problem problem = Problem::None;
    std::string message;  // one line, set with a problem
    Contents contents;
};

// The code as bytes and as text. Keys longer than 255 bytes, or more than 65535 of them,
// cannot be written: returns "" and says why in error.
std::string toBytes(const Contents& contents, std::string& error);
std::string toText(const Contents& contents, std::string& error);
Decoded fromBytes(const std::string& bytes);
Decoded fromText(const std::string& text);

std::string base64url(const std::string& bytes);
// Problem::None, or NotACode for a character of no code, Cut for a last group cut short,
// Damaged for a last character whose spare bits are not 0 (the bytes are still filled in).
Problem unbase64url(const std::string& text, std::string& bytes, std::string& why);

}  // namespace qm::savecode
