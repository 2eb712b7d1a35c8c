// The browser store's C++ side, built natively: the page's functions are played here by a
// recording stand-in, so what the game hands the page can be checked record by record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "StoreValues.h"
#include "platform/web/BrowserStore.h"
#include "platform/web/SaveRecord.h"

using namespace qm;

namespace {

struct PageSide {
    std::string opened;
    std::string problem;
    std::vector<std::string> records;
    std::vector<int> saveMoments;
    int flushes = 0;
    // Imports: the record and where the page kept the old one ("" for none).
    std::vector<std::string> replacements;
    std::string asideName = "replaced-20261224-083005";
};
PageSide page;

}  // namespace

extern "C" {
char* qm_store_opened() {
    char* out = static_cast<char*>(std::malloc(page.opened.size() + 1));
    std::memcpy(out, page.opened.c_str(), page.opened.size() + 1);
    return out;
}
void qm_store_write(const char* record, int saveMoment) {
    page.records.emplace_back(record);
    page.saveMoments.push_back(saveMoment);
}
void qm_store_flush() {
    ++page.flushes;
}
char* qm_store_problem() {
    if (page.problem.empty()) return nullptr;
    char* out = static_cast<char*>(std::malloc(page.problem.size() + 1));
    std::memcpy(out, page.problem.c_str(), page.problem.size() + 1);
    return out;
}
char* qm_store_replace(const char* record) {
    page.replacements.emplace_back(record);
    char* out = static_cast<char*>(std::malloc(page.asideName.size() + 1));
    std::memcpy(out, page.asideName.c_str(), page.asideName.size() + 1);
    return out;
}
}

namespace {

std::unique_ptr<BrowserStore> openWith(const std::string& opened) {
    page = PageSide{};
    page.opened = opened;
    BrowserStore::OpenResult r = BrowserStore::open();
    EXPECT_TRUE(r.store) << r.error;
    return std::move(r.store);
}

}  // namespace

TEST(SaveRecordTest, EveryIntAndEveryFloatBitComesBackAsItWent) {
    std::map<std::string, Store::Value> values = {
        {"guanka", intValue(std::numeric_limits<int32_t>::max())},
        {"nandu", intValue(std::numeric_limits<int32_t>::min())},
        {"zero", floatValue(-0.0f)},
        {"nan", floatValue(std::numeric_limits<float>::quiet_NaN())},
        {"inf", floatValue(-std::numeric_limits<float>::infinity())},
        {"tiny", floatValue(std::numeric_limits<float>::denorm_min())},
        {"tenth", floatValue(0.1f)},
    };
    std::map<std::string, Store::Value> back;
    ASSERT_EQ(saverecord::decode(saverecord::encode(values), back), "");
    ASSERT_EQ(back.size(), values.size());
    for (const auto& [key, v] : values) {
        ASSERT_EQ(back.count(key), 1u) << key;
        EXPECT_EQ(back[key].kind, v.kind) << key;
        if (v.kind == Store::Kind::Int)
            EXPECT_EQ(back[key].i, v.i) << key;
        else
            EXPECT_EQ(bitsOf(back[key].f), bitsOf(v.f)) << key;
    }
}

TEST(SaveRecordTest, ARecordThatIsNotASaveIsRefusedAndChangesNothing) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"not json", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {R"({"ints":[1]})", "\"ints\" is not an object"},
        {R"({"ints":{"guanka":1.5}})", "guanka is not a whole number"},
        {R"({"ints":{"guanka":"7"}})", "guanka is not a whole number"},
        {R"({"ints":{"guanka":2147483648}})", "guanka does not fit 32 bits"},
        {R"({"floats":{"t":-1}})", "bits of t do not fit 32 bits"},
        {R"({"floats":{"t":4294967296}})", "bits of t do not fit 32 bits"},
        {R"({"ints":{"k":1},"floats":{"k":0}})", "k is both an int and a float"},
    };
    for (const Case& c : cases) {
        std::map<std::string, Store::Value> out = {{"kept", intValue(3)}};
        std::string why = saverecord::decode(c.text, out);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.text << " -> " << why;
        ASSERT_EQ(out.size(), 1u) << c.text;
        EXPECT_EQ(out["kept"].i, 3);
    }
}

TEST(BrowserStoreTest, OpensOnTheSaveThePageReadAndPassesItsNoticesOn) {
    auto store =
        openWith(R"({"record":{"ints":{"guanka":12},"floats":{"zonggongtime":)" +
                 std::to_string(bitsOf(2.5f)) + R"(}},"notices":["kept aside as damaged-1"]})");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getInt("guanka", 1), 12);
    EXPECT_EQ(store->getFloat("zonggongtime", 0.0f), 2.5f);

    page.opened = R"({"record":null,"notices":["one","two"]})";
    BrowserStore::OpenResult fresh = BrowserStore::open();
    ASSERT_TRUE(fresh.store);
    EXPECT_TRUE(fresh.store->entries().empty());
    EXPECT_EQ(fresh.notices, (std::vector<std::string>{"one", "two"}));
}

TEST(BrowserStoreTest, APageThatCouldNotOpenTheSaveOrHandedOverNonsenseIsRefused) {
    struct Case {
        const char* opened;
        const char* says;
    };
    const Case cases[] = {
        {R"({"error":"already open in another tab"})", "already open in another tab"},
        {"", "did not open the save"},
        {R"({"record":{"ints":{"guanka":0.5}}})", "cannot read the save: the value of guanka"},
    };
    for (const Case& c : cases) {
        page = PageSide{};
        page.opened = c.opened;
        BrowserStore::OpenResult r = BrowserStore::open();
        EXPECT_FALSE(r.store) << c.opened;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.opened << " -> " << r.error;
    }
}

TEST(BrowserStoreTest, EachBatchGoesToThePageAsTheWholeSave) {
    auto store = openWith(R"({"record":{"ints":{"guanka":3,"nandu":2},"floats":{}}})");
    ASSERT_TRUE(store);
    store->setInt("guanka", 4);
    store->endFrame();
    ASSERT_EQ(page.records.size(), 1u);
    std::map<std::string, Store::Value> sent;
    ASSERT_EQ(saverecord::decode(page.records[0], sent), "");
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent["guanka"].i, 4);
    EXPECT_EQ(sent["nandu"].i, 2);  // untouched keys travel too
    EXPECT_EQ(page.saveMoments[0], 0);

    // The restart: everything erased, the tech keys written back, as one record.
    store->deleteAll();
    store->setInt("zongkejidian", 30);
    store->markSaveMoment();
    store->endFrame();
    ASSERT_EQ(page.records.size(), 2u);
    ASSERT_EQ(saverecord::decode(page.records[1], sent), "");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent["zongkejidian"].i, 30);
    EXPECT_EQ(page.saveMoments[1], 1);

    // Nothing changed: a frame, a rewrite of the same value, or a bare save moment sends nothing.
    store->endFrame();
    store->setInt("zongkejidian", 30);
    store->markSaveMoment();
    store->endFrame();
    EXPECT_EQ(page.records.size(), 2u);

    // flush hands over what is pending and asks the page to write it at once.
    store->setInt("guanka", 9);
    store->flush();
    EXPECT_EQ(page.records.size(), 3u);
    EXPECT_EQ(page.flushes, 1);
}

// A write the page could not make (a full quota, the save gone to another tab) is the store's
// save problem, which puts up the window's warning band in the page as a full disk does in
// the window; it goes once the page saves again.
TEST(BrowserStoreTest, WhatThePageCouldNotWriteIsTheSaveProblem) {
    auto store = openWith(R"({"record":null})");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->saveProblem(), "");
    page.problem = "cannot write the save: the browser has no room left for it";
    EXPECT_EQ(store->saveProblem(), page.problem);
    page.problem.clear();
    EXPECT_EQ(store->saveProblem(), "");
}

TEST(BrowserStoreTest, AnImportSendsTheGamesLastBatchFirstThenTheNewSaveWholeAsOneReplacement) {
    auto store = openWith(R"({"record":{"ints":{"guanka":3,"nandu":2},"floats":{}}})");
    ASSERT_TRUE(store);
    store->setInt("guanka", 5);  // not handed over yet when the import comes
    std::string keptAs;
    EXPECT_EQ(store->replaceAll({{"guanka", intValue(40)}, {"zongkejidian", intValue(7)}}, keptAs),
              "");
    EXPECT_EQ(keptAs, "replaced-20261224-083005");
    // The game's own newest state is what the page keeps aside.
    ASSERT_EQ(page.records.size(), 1u);
    std::map<std::string, Store::Value> sent;
    ASSERT_EQ(saverecord::decode(page.records[0], sent), "");
    EXPECT_EQ(sent["guanka"].i, 5);
    ASSERT_EQ(page.replacements.size(), 1u);
    ASSERT_EQ(saverecord::decode(page.replacements[0], sent), "");
    EXPECT_EQ(sent.size(), 2u) << "a key of the old save survived the import";
    EXPECT_EQ(sent["guanka"].i, 40);
    EXPECT_EQ(store->getInt("nandu", -1), -1);
    EXPECT_EQ(store->getInt("zongkejidian", 0), 7);

    // Later batches are ordinary writes of the whole new save.
    store->setInt("guanka", 41);
    store->endFrame();
    ASSERT_EQ(page.records.size(), 2u);
    EXPECT_EQ(page.replacements.size(), 1u);
    ASSERT_EQ(saverecord::decode(page.records[1], sent), "");
    EXPECT_EQ(sent.size(), 2u);
}
