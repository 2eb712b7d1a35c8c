/*
 * Keeps the browser's save as one whole map of values and hands it to the page as text after a
 * batch that clears or sets something. open() reads the page's JSON answer and builds the store
 * from it; from then on persist() folds a batch into the map and sends the encoded whole.
 * replaceAll() goes through the same persist(), steered by a flag that is up for its second flush
 * alone.
 */
#include "platform/web/BrowserStore.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/web/SaveRecord.h"

// Implemented in web/store-lib.js.
extern "C" {
char* qm_store_opened();
void qm_store_write(const char* record, int saveMoment);
void qm_store_flush();
char* qm_store_problem();
char* qm_store_replace(const char* record);
}

namespace qm {

// image_ takes its copy in the initialiser list, before the body moves values away into seed().
BrowserStore::BrowserStore(std::map<std::string, Value> values) : image_(values) {
    seed(std::move(values));
}

BrowserStore::OpenResult BrowserStore::open() {
    OpenResult result;
    // The text is copied and the C buffer freed at once. A null pointer becomes empty text, which
    // fails to parse and so ends in the error below.
    char* raw = qm_store_opened();
    std::string text = raw ? raw : "";
    std::free(raw);
    nlohmann::json opened = nlohmann::json::parse(text, nullptr, false);
    if (opened.is_discarded() || !opened.is_object()) {
        result.error = "the page did not open the save";
        return result;
    }
    if (opened.contains("error") && opened["error"].is_string()) {
        result.error = opened["error"].get<std::string>();
        return result;
    }
    std::map<std::string, Value> values;
    if (opened.contains("record") && opened["record"].is_object()) {
        std::string why = saverecord::decode(opened["record"].dump(), values);
        if (!why.empty()) {
            // The page checked it already; refuse rather than play over a save we misread.
            result.error = "cannot read the save: " + why;
            return result;
        }
    }
    if (opened.contains("notices") && opened["notices"].is_array())
        for (const auto& n : opened["notices"])
            if (n.is_string()) result.notices.push_back(n.get<std::string>());
    result.store.reset(new BrowserStore(std::move(values)));
    return result;
}

std::string BrowserStore::replaceAll(const std::map<std::string, Value>& values,
                                     std::string& keptAs) {
    // The game's newest batch goes out first, so it is what is kept aside.
    flush();
    stageReplacement(values);
    // The flag goes up after the first flush, so the game's own batch is written in the usual way
    // and the replacement alone takes the qm_store_replace() branch.
    replacing_ = true;
    keptAs_.clear();
    flush();
    replacing_ = false;
    keptAs = keptAs_;
    return "";
}

void BrowserStore::persist(Batch batch) {
    // Clearing comes before the sets, or a batch with both would lose its new values.
    if (batch.clearFirst) image_.clear();
    for (auto& [key, v] : batch.sets) image_[key] = v;
    if (replacing_) {
        char* aside = qm_store_replace(saverecord::encode(image_).c_str());
        keptAs_ = aside ? aside : "";
        std::free(aside);
        return;
    }
    // A save moment that changed nothing leaves the record as it is.
    if (batch.clearFirst || !batch.sets.empty())
        qm_store_write(saverecord::encode(image_).c_str(), batch.saveMoment ? 1 : 0);
}

void BrowserStore::waitDurable() {
    qm_store_flush();
}

std::string BrowserStore::saveProblem() const {
    char* raw = qm_store_problem();
    if (!raw) return {};
    std::string text = raw;
    std::free(raw);
    return text;
}

}  // namespace qm
