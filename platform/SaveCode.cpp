/*
 * Turns a save into a line of base64url text and back through one binary layout: a header with
 * length and checksum, then the export time, the game version and a zlib-packed list of keys.
 * Writing goes from toText through toBytes to base64url, and a failure fills the error text and
 * returns an empty string. Reading goes from fromText through unbase64url and fromBytes to
 * readFormat1, and each stage refuses with a Problem and a message. The writer and reader must
 * agree on field order and widths, as the layout has no field names.
 */
#include "platform/SaveCode.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace qm::savecode {

namespace {

const char kMagic[4] = {'Q', 'M', 'S', 'V'};
// Byte 4 holds the format, so the length takes bytes 5 to 8, the checksum 9 to 12 and the export
// time 13 to 20. The version's own length byte follows at 21.
constexpr size_t kLengthAt = 5;
constexpr size_t kCrcAt = 9;
constexpr size_t kFixedHeader = 21;  // up to the game version
// A save holds some sixty short keys; anything near this is not one of ours.
constexpr uint32_t kMostBody = 1u << 20;

constexpr int kIntKind = 0;
constexpr int kFloatKind = 1;

void put8(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xffu));
}
void put16(std::string& out, uint32_t v) {
    put8(out, v);
    put8(out, v >> 8);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffffu);
    put16(out, v >> 16);
}
void put64(std::string& out, uint64_t v) {
    put32(out, static_cast<uint32_t>(v & 0xffffffffu));
    put32(out, static_cast<uint32_t>(v >> 32));
}
// Overwrites four bytes already in the string, low byte first like put32; the caller must have
// made room for them.
void set32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Reads little-endian fields and remembers whether it ran past the end.
class Reader {
  public:
    // Keeps a reference, so the string must outlive the reader. The start must not lie past the
    // end, or the unsigned subtraction that counts the bytes left would wrap.
    Reader(const std::string& bytes, size_t at) : bytes_(bytes), at_(at) {}
    bool ok() const { return ok_; }
    size_t left() const { return ok_ ? bytes_.size() - at_ : 0; }
    uint64_t take(int count) {
        // A failed read is final: later ones return 0 or an empty text without moving. Callers can
        // therefore read several fields in a row and test ok() once.
        if (!ok_ || bytes_.size() - at_ < static_cast<size_t>(count)) {
            ok_ = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < count; ++i)
            v |= uint64_t{static_cast<unsigned char>(bytes_[at_++])} << (8 * i);
        return v;
    }
    std::string text(size_t count) {
        if (!ok_ || bytes_.size() - at_ < count) {
            ok_ = false;
            return {};
        }
        std::string s = bytes_.substr(at_, count);
        at_ += count;
        return s;
    }
    std::string rest() { return text(left()); }

  private:
    const std::string& bytes_;
    size_t at_;
    bool ok_ = true;
};

uint32_t checksum(const std::string& bytes) {
    // Every byte but the checksum itself.
    uLong crc = crc32(0L, Z_NULL, 0);
    // Needs at least 13 bytes, or the second length below wraps; fromBytes checks the size first.
    // Skipping the checksum field lets toBytes compute it while the field is still 0 and the
    // reader get the same number.
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    crc = crc32(crc, p, static_cast<uInt>(kCrcAt));
    crc = crc32(crc, p + kCrcAt + 4, static_cast<uInt>(bytes.size() - kCrcAt - 4));
    return static_cast<uint32_t>(crc);
}

// The contents stay at their defaults, so a refusal never carries keys read before the problem was
// found.
Decoded refuse(Problem problem, std::string message) {
    Decoded d;
    d.problem = problem;
    d.message = std::move(message);
    return d;
}

std::string kindName(int kind) {
    return kind == kIntKind ? "int" : kind == kFloatKind ? "float" : std::to_string(kind);
}

// Format 1: the body after the fixed header and the checksum have been checked.
Decoded readFormat1(const std::string& bytes) {
    Decoded d;
    Reader in(bytes, kCrcAt + 4);
    d.contents.format = 1;
    d.contents.exportedAtMs = static_cast<int64_t>(in.take(8));
    d.contents.gameVersion = in.text(static_cast<size_t>(in.take(1)));
    const auto bodyLength = static_cast<uint32_t>(in.take(4));
    if (!in.ok()) return refuse(Problem::Malformed, "the code's header is incomplete");
    // Checked before the body is allocated, so a bad length cannot ask for up to 4 GiB.
    if (bodyLength > kMostBody)
        return refuse(Problem::Malformed,
                      "the code says it holds " + std::to_string(bodyLength) + " bytes of save");
    // The packed size is not stored: the stream is whatever follows the header.
    const std::string packed = in.rest();
    std::string body(bodyLength, '\0');
    // On entry this is the room in body, on return the bytes written. A stream that unpacks to
    // less than the header promised succeeds in zlib, so the length is compared as well.
    uLongf got = bodyLength;
    int rc = uncompress(reinterpret_cast<Bytef*>(&body[0]), &got,
                        reinterpret_cast<const Bytef*>(packed.data()), packed.size());
    if (rc != Z_OK || got != bodyLength)
        return refuse(Problem::Malformed, std::string("the code's save does not unpack (") +
                                              (rc == Z_OK ? "wrong length" : zError(rc)) + ")");
    Reader keys(body, 0);
    const auto count = static_cast<size_t>(keys.take(2));
    for (size_t i = 0; i < count && keys.ok(); ++i) {
        std::string name = keys.text(static_cast<size_t>(keys.take(1)));
        const int kind = static_cast<int>(keys.take(1));
        const auto raw = static_cast<uint32_t>(keys.take(4));
        // The fields just read may be zeros from a failed read, so they must not become a key; the
        // check after the loop reports it.
        if (!keys.ok()) break;
        Store::Value v;
        if (kind == kIntKind) {
            v.kind = Store::Kind::Int;
            // The bits are copied, not converted, so negative integers and floats come back
            // exactly as they were saved.
            std::memcpy(&v.i, &raw, sizeof raw);
        } else if (kind == kFloatKind) {
            v.kind = Store::Kind::Float;
            std::memcpy(&v.f, &raw, sizeof raw);
        } else {
            return refuse(Problem::Malformed,
                          "key '" + name + "' has an unknown kind " + kindName(kind));
        }
        // emplace leaves an existing key alone and reports false, which is how a repeated name
        // shows up.
        if (!d.contents.values.emplace(name, v).second)
            return refuse(Problem::Malformed, "key '" + name + "' is in the code twice");
    }
    if (!keys.ok()) return refuse(Problem::Malformed, "the code's list of keys is incomplete");
    if (keys.left() != 0) return refuse(Problem::Malformed, "the code's list of keys runs on");
    return d;
}

// The order must match sextet, which computes the same positions from character ranges.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

}  // namespace

// No library we build on has base64url, and it is a dozen lines.
std::string base64url(const std::string& bytes) {
    std::string out;
    // Room for whole groups of four, rounded up. No padding is written, so a lone byte takes 2 of
    // its 4 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : bytes) {
        // Bits already written move up and finally fall off the top; the mask below keeps them out
        // of later characters.
        acc = (acc << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(kAlphabet[(acc >> bits) & 63u]);
        }
    }
    // Fills the last character with zero bits on the right. The byte 0x4D gives T from 010011,
    // then its last bits 01 become 010000, which is Q.
    if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63u]);
    return out;
}

Problem unbase64url(const std::string& text, std::string& bytes, std::string& why) {
    // On a refusal the bytes decoded so far remain here, and fromText uses them to tell a cut code
    // from a changed one.
    bytes.clear();
    uint32_t acc = 0;
    int bits = 0;
    size_t digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        int v = sextet(c);
        if (v < 0) {
            // The position counts from 1 and includes skipped spaces and line breaks, so it
            // matches the pasted text.
            why = "the character '" + std::string(1, c) + "' at " + std::to_string(i + 1) +
                  " is not part of a save code";
            return Problem::NotACode;
        }
        ++digits;
        // At most 12 bits are waiting at any time, so keeping 24 loses none that are still needed.
        acc = ((acc << 6) | static_cast<uint32_t>(v)) & 0xffffffu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((acc >> bits) & 0xffu));
        }
    }
    // One character alone cannot end a code: the last one was cut off.
    if (digits % 4 == 1) {
        why = "the code is cut off: it ends inside a group of characters";
        return Problem::Cut;
    }
    // The bits past the last byte are 0 in every code we write: a last character changed
    // into a neighbour must not slip through.
    if ((acc & ((1u << bits) - 1u)) != 0) {
        // TQ decodes to 0x4D with four spare bits of 0000. TR gives the same byte but leaves 0001,
        // so it is caught here.
        why = "the code is damaged: its last character was changed";
        return Problem::Damaged;
    }
    return Problem::None;
}

std::string toBytes(const Contents& c, std::string& error) {
    // The limits here and below come from the field widths: two bytes for the number of keys, one
    // for the length of the version and of each name.
    if (c.values.size() > 0xffff) {
        error = "a save of " + std::to_string(c.values.size()) + " keys is too large for a code";
        return {};
    }
    if (c.gameVersion.size() > 0xff) {
        error = "the game's version is too long for a code";
        return {};
    }
    std::string body;
    put16(body, static_cast<uint32_t>(c.values.size()));
    for (const auto& [name, v] : c.values) {
        if (name.size() > 0xff) {
            error = "the key '" + name.substr(0, 40) + "...' is too long for a code";
            return {};
        }
        put8(body, static_cast<uint32_t>(name.size()));
        body += name;
        uint32_t raw = 0;
        if (v.kind == Store::Kind::Int) {
            put8(body, kIntKind);
            std::memcpy(&raw, &v.i, sizeof raw);
        } else {
            put8(body, kFloatKind);
            std::memcpy(&raw, &v.f, sizeof raw);
        }
        put32(body, raw);
    }
    // The worst case for this input, so compress2 does not run out of room. It then sets
    // packedSize to the real size, and the string is trimmed to that.
    uLongf packedSize = compressBound(body.size());
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                  reinterpret_cast<const Bytef*>(body.data()), body.size(),
                  Z_BEST_COMPRESSION) != Z_OK) {
        error = "cannot compress the save";
        return {};
    }
    packed.resize(packedSize);

    std::string out(kMagic, sizeof kMagic);
    put8(out, kFormat);
    put32(out, 0);  // length and checksum, filled in below
    put32(out, 0);
    put64(out, static_cast<uint64_t>(c.exportedAtMs));
    put8(out, static_cast<uint32_t>(c.gameVersion.size()));
    out += c.gameVersion;
    // The size before packing, which the reader needs to allocate the body that uncompress fills.
    put32(out, static_cast<uint32_t>(body.size()));
    out += packed;
    // The length goes in before the checksum, which covers it; the other way round, every code
    // would be refused as damaged.
    set32(out, kLengthAt, static_cast<uint32_t>(out.size()));
    set32(out, kCrcAt, checksum(out));
    return out;
}

std::string toText(const Contents& contents, std::string& error) {
    std::string bytes = toBytes(contents, error);
    // Empty bytes mean failure alone, since a successful result has at least its header.
    return bytes.empty() ? std::string() : base64url(bytes);
}

Decoded fromBytes(const std::string& bytes) {
    // Compares only as many bytes as there are, so a code cut to its first two bytes is reported
    // as cut off, not as something foreign.
    const size_t magicSeen = std::min(bytes.size(), sizeof kMagic);
    if (bytes.empty() || std::memcmp(bytes.data(), kMagic, magicSeen) != 0)
        return refuse(Problem::NotACode, "this is not a Quellmark save code");
    if (bytes.size() < 5)
        return refuse(Problem::Cut, "the code is cut off: only " + std::to_string(bytes.size()) +
                                        " bytes are left of it");
    // The version comes first: a newer format may lay out the rest of its header otherwise.
    const auto format = static_cast<unsigned char>(bytes[4]);
    if (format != 1)
        return refuse(Problem::Version, "the code has format version " + std::to_string(format) +
                                            ", and this game reads version 1 (from a newer "
                                            "Quellmark? update this one)");
    // From here on the length and checksum can be read without running out, and checksum() has the
    // bytes it needs.
    if (bytes.size() < kFixedHeader)
        return refuse(Problem::Cut, "the code is cut off: only " + std::to_string(bytes.size()) +
                                        " bytes are left of it");
    Reader header(bytes, kLengthAt);
    const auto length = static_cast<size_t>(header.take(4));
    const auto crc = static_cast<uint32_t>(header.take(4));
    // Size is tested before the checksum, because a shortened code would nearly always fail that
    // too and be called damaged instead of cut off.
    if (bytes.size() < length)
        return refuse(Problem::Cut, "the code is cut off: " + std::to_string(bytes.size()) +
                                        " of its " + std::to_string(length) + " bytes are there");
    if (bytes.size() > length)
        return refuse(Problem::Damaged,
                      "the code is damaged: there is more of it than its header says");
    if (checksum(bytes) != crc)
        return refuse(Problem::Damaged,
                      "the code is damaged: its checksum does not match (a character was "
                      "changed)");
    return readFormat1(bytes);
}

Decoded fromText(const std::string& text) {
    std::string bytes, why;
    Problem p = unbase64url(text, bytes, why);
    // Spare bits that are not 0 also come of a code cut at any other character: the header
    // tells which it was.
    if (p == Problem::Damaged && fromBytes(bytes).problem == Problem::Cut) return fromBytes(bytes);
    if (p != Problem::None) return refuse(p, why);
    // Text with nothing but blanks decodes without a problem to no bytes, so it gets its own
    // message here.
    if (bytes.empty()) return refuse(Problem::NotACode, "the code is empty");
    return fromBytes(bytes);
}

}  // namespace qm::savecode
