// Save codes: every value comes back bit for bit, the codes of every format version still
// read, and a code that is changed, cut, of an unknown version or not a save of this game is
// refused with what is wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <ostream>
#include <string>

#include "ProcessUtil.h"
#include "StoreValues.h"
#include "core/SaveTransfer.h"
#include "platform/SaveCode.h"

namespace qm {
namespace {

using savecode::Problem;

// A run in the middle of play: both kinds, the ends of the ranges, a negative zero.
savecode::Contents aRun() {
    savecode::Contents c;
    c.exportedAtMs = 1798101005000;  // 2026-12-24 08:30:05 UTC
    c.gameVersion = "0.1.0";
    c.values = {
        {"quedingkaishi", intValue(1)},
        {"wuqixuanze", intValue(1)},
        {"nandu", intValue(3)},
        {"guanka", intValue(57)},
        {"jinbi", intValue(2000000000)},  // the most the key table allows
        {"zhujidengji", intValue(0)},
        {"zongkejidian", intValue(45)},
        {"zonggongtime", floatValue(1234.5678f)},
        {"xueduntime", floatValue(-0.0f)},
        {"xianyoujingyanzhi", floatValue(std::numeric_limits<float>::denorm_min())},
        {"chengbaofacheCD", floatValue(0.5f)},
    };
    return c;
}

// ASSERT cannot be used in a function that returns a string, so a failure to encode is noted here
// and the test goes on with whatever text came back.
std::string textOf(const savecode::Contents& c) {
    std::string error;
    std::string text = savecode::toText(c, error);
    EXPECT_EQ(error, "");
    return text;
}

// Equal sizes plus every wanted key found rule out extra keys as well as lost ones. Floats are
// compared by their bits, because == takes -0.0f for 0.0f and would let a lost sign through. A
// failed ASSERT leaves only this helper, and the calling test runs on.
void expectSameValues(const std::map<std::string, Store::Value>& got,
                      const std::map<std::string, Store::Value>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [key, v] : want) {
        auto it = got.find(key);
        ASSERT_NE(it, got.end()) << key;
        EXPECT_EQ(it->second.kind, v.kind) << key;
        if (v.kind == Store::Kind::Int)
            EXPECT_EQ(it->second.i, v.i) << key;
        else
            EXPECT_EQ(bitsOf(it->second.f), bitsOf(v.f)) << key;
    }
}

TEST(SaveCodeTest, ACodeBringsBackEveryValueBitForBitAndSaysWhenAndByWhatItWasMade) {
    const savecode::Contents run = aRun();
    const std::string text = textOf(run);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789-_"),
              std::string::npos)
        << "a code is pasted in chats and URLs: " << text;
    savetransfer::Offer offer = savetransfer::readCode(text);
    ASSERT_TRUE(offer.ok()) << offer.error;
    expectSameValues(offer.contents.values, run.values);
    EXPECT_EQ(offer.contents.exportedAtMs, run.exportedAtMs);
    EXPECT_EQ(offer.contents.gameVersion, "0.1.0");
    EXPECT_EQ(offer.stage, 57);
    EXPECT_EQ(offer.gold, 2000000000);
    EXPECT_EQ(offer.level, 0);

    // As a chat wraps it, or a file ends it.
    std::string wrapped;
    // Each piece of 60 characters, the last included, gets a line break and an indent, so the
    // reader has to skip white space inside the code as well as after it.
    for (size_t i = 0; i < text.size(); i += 60) wrapped += text.substr(i, 60) + "\r\n  ";
    EXPECT_TRUE(savetransfer::readCode(wrapped).ok());

    // An empty save is a new run, and says so.
    savecode::Contents empty;
    // With no guanka or jinbi stored, the offer has to fill in a new run's figures, stage 1 and
    // 100 gold, instead of zeros.
    offer = savetransfer::readCode(textOf(empty));
    ASSERT_TRUE(offer.ok()) << offer.error;
    EXPECT_TRUE(offer.contents.values.empty());
    EXPECT_EQ(offer.stage, 1);
    EXPECT_EQ(offer.gold, 100);
}

// The codes an older game wrote keep importing: one file per format version.
TEST(SaveCodeTest, TheCodeOfEveryFormatVersionStillReads) {
    const std::string text =
        testing::readFile(std::string(QM_SOURCE_DIR) + "/tests/savecodes/format-1.qmsave");
    ASSERT_FALSE(text.empty());
    savetransfer::Offer offer = savetransfer::readCode(text);
    ASSERT_TRUE(offer.ok()) << offer.error;
    EXPECT_EQ(offer.contents.format, 1);
    EXPECT_EQ(offer.contents.exportedAtMs, 1798101005000);
    EXPECT_EQ(offer.contents.gameVersion, "0.1.0");
    // The values are written out by hand, not taken from the encoder, so a change made to writing
    // and reading alike still shows up against the stored file. Exporting the sample anew to make
    // this pass would defeat the test.
    const std::map<std::string, Store::Value> want = {
        {"quedingkaishi", intValue(1)},
        {"wuqixuanze", intValue(2)},
        {"nandu", intValue(2)},
        {"fujixuanze", intValue(4)},
        {"guanka", intValue(23)},
        {"jinbi", intValue(48213)},
        {"youxibi", intValue(37)},
        {"zhujidengji", intValue(41)},
        {"huoyantandengji", intValue(18)},
        {"bingzhuitandengji", intValue(9)},
        {"molidengji", intValue(12)},
        {"chengbaorongliang", intValue(30000)},
        {"jianchaboss", intValue(2)},
        {"isbossShengcheng", intValue(3)},
        {"zongkejidian", intValue(6)},
        {"xianyoukejidian", intValue(1)},
        {"kejijinbidengji", intValue(3)},
        {"zonggongtime", floatValue(521.3125f)},
        {"xianyoujingyanzhi", floatValue(0.375f)},
        {"jinkuanghuifuZongtime", floatValue(1.25f)},
        {"xiqumofatime", floatValue(-0.0f)},
    };
    expectSameValues(offer.contents.values, want);
}

// One row of the table: how the bad code is made, which Problem it must give and a part of the
// message. make is a plain function pointer, so the lambdas in the rows cannot capture.
struct Refused {
    const char* name;
    // Makes the code from a sound one (its text, or its bytes re-encoded).
    std::string (*make)();
    Problem problem;
    const char* says;
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.name;
}

// The code before its base64url step, so that a row can change a byte or add one and encode the
// result without the checksum being worked out anew.
std::string bytesOfARun() {
    std::string error;
    return savecode::toBytes(aRun(), error);
}

// Replaces the key's value or adds a new key. textOf() expects no error, so encoding has to accept
// wrong kinds, ranges and unknown keys; the checksum then fits, and the refusal has to come from
// the check of the contents on reading.
std::string withValue(const char* key, Store::Value v) {
    savecode::Contents c = aRun();
    c.values[key] = v;
    return textOf(c);
}

class RefusedCodeTest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedCodeTest, IsRefusedWithWhatIsWrong) {
    const Refused& c = GetParam();
    savetransfer::Offer offer = savetransfer::readCode(c.make());
    EXPECT_EQ(offer.problem, c.problem) << offer.error;
    EXPECT_NE(offer.error.find(c.says), std::string::npos) << offer.error;
    EXPECT_TRUE(offer.contents.values.empty()) << "a refused code still handed values on";
}

// The cut rows follow from four characters carrying three bytes. 60 characters are 15 whole
// groups, 45 bytes; 63 characters hold 378 bits, 47 bytes and 2 bits over; 61 leave one character
// alone, whose 6 bits cannot make a byte, hence a message of its own. Character positions in
// messages count from 1: the comma in "Hello," is at 6.
INSTANTIATE_TEST_SUITE_P(
    SaveCodeTest, RefusedCodeTest,
    ::testing::Values(
        Refused{"ChangedCharacter",
                [] {
                    std::string code = textOf(aRun());
                    char& middle = code[code.size() / 2];
                    middle = middle == 'A' ? 'B' : 'A';
                    return code;
                },
                Problem::Damaged, "checksum does not match"},
        Refused{"CutShort", [] { return textOf(aRun()).substr(0, 60); }, Problem::Cut,
                "cut off: 45 of its"},
        Refused{"CutAtAnyCharacter", [] { return textOf(aRun()).substr(0, 63); }, Problem::Cut,
                "cut off: 47 of its"},
        Refused{"CutInsideAGroup", [] { return textOf(aRun()).substr(0, 61); }, Problem::Cut,
                "cut off: it ends inside a group"},
        Refused{"RunsOn", [] { return savecode::base64url(bytesOfARun() + "x"); }, Problem::Damaged,
                "more of it than its header says"},
        Refused{"UnknownVersion",
                [] {
                    std::string b = bytesOfARun();
                    // The byte at offset 4 is the format version. The checksum is left as it was,
                    // so the row also requires the version to be judged before the checksum;
                    // otherwise the answer would be Damaged.
                    b[4] = 2;
                    return savecode::base64url(b);
                },
                Problem::Version, "format version 2, and this game reads version 1"},
        Refused{"NotOurs", [] { return savecode::base64url("PK\x03\x04 a zip file"); },
                Problem::NotACode, "not a Quellmark save code"},
        Refused{"NotACodeAtAll", [] { return std::string("Hello, this is my save!"); },
                Problem::NotACode, "the character ',' at 6"},
        Refused{"Empty", [] { return std::string(" \n"); }, Problem::NotACode, "empty"},
        Refused{"WrongKind", [] { return withValue("guanka", floatValue(57.0f)); },
                Problem::Content, "'guanka' should hold a whole number (int), not a float"},
        Refused{"IntWhereAFloatGoes", [] { return withValue("zonggongtime", intValue(3)); },
                Problem::Content, "'zonggongtime' should hold a float"},
        Refused{"ChoiceOutOfRange", [] { return withValue("nandu", intValue(4)); },
                Problem::Content, "'nandu' holds 4, out of its range 0 to 3"},
        Refused{"StageZero", [] { return withValue("guanka", intValue(0)); }, Problem::Content,
                "'guanka' holds 0, out of its range 1 to 100"},
        Refused{"NegativeGold", [] { return withValue("jinbi", intValue(-5)); }, Problem::Content,
                "'jinbi' holds -5, out of its range 0"},
        Refused{"NotANumber",
                [] {
                    return withValue("zonggongtime",
                                     floatValue(std::numeric_limits<float>::quiet_NaN()));
                },
                Problem::Content, "'zonggongtime' holds nan, not a number"},
        Refused{"PeriodBelowItsFloor",
                [] { return withValue("chengbaofacheCD", floatValue(0.0f)); }, Problem::Content,
                "'chengbaofacheCD' holds 0, out of its range 0.5"},
        Refused{"UnknownKey", [] { return withValue("cheat.gold", intValue(1)); }, Problem::Content,
                "a key this game does not know: 'cheat.gold'"}),
    [](const ::testing::TestParamInfo<Refused>& p) { return std::string(p.param.name); });

// Whatever single character or byte is changed, the code is refused: never a quietly
// different save.
TEST(SaveCodeTest, EveryChangedCharacterAndEveryChangedByteIsRefused) {
    // The order matters: a character's index here is the 6-bit value it stands for in base64url.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // Codes of each length the last group can have: its spare bits are 0, 2 or 4.
    for (const char* key : {"a", "ab", "abc"}) {
        savecode::Contents c = aRun();
        // One, two and three extra bytes give three lengths in a row, so each remainder by 3 comes
        // up whatever the length of the rest.
        c.gameVersion += key;
        const std::string text = textOf(c);
        for (size_t i = 0; i < text.size(); ++i) {
            const size_t was = alphabet.find(text[i]);
            // The lowest bit of a sextet, one in the middle and the highest.
            for (size_t flip : {1u, 8u, 32u}) {
                std::string t = text;
                // XOR with one bit below 64 keeps the index within the alphabet and gives a
                // different character: 'A' (0) becomes 'B', 'I' or 'g'. In the last character some
                // flips touch only spare bits, and the bytes come out the same; the checksum
                // cannot see that, so the decoder has to refuse spare bits that are not zero.
                t[i] = alphabet[was ^ flip];
                EXPECT_FALSE(savetransfer::readCode(t).ok())
                    << "character " << i << " of " << text.size() << " as " << t[i];
            }
        }
    }
    const std::string bytes = bytesOfARun();
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string b = bytes;
        // One bit of one byte changes and the result is encoded afresh, so the text itself is well
        // formed. The loop runs over the header and the checksum as well as the values.
        b[i] = static_cast<char>(b[i] ^ 0x10);
        EXPECT_FALSE(savetransfer::readCode(savecode::base64url(b)).ok()) << "byte " << i;
    }
}

}  // namespace
}  // namespace qm
