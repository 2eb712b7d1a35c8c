#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Store.h"

namespace qm {

// The save in the browser. The page (web/store.js) opens IndexedDB, takes the one-player
// lock and reads the save before the game starts; here its values are taken over, and each
// batch the game commits goes back as the whole save, one record per batch, so a save is
// atomic. The page writes at most one record at a time and the newest batch wins.
class BrowserStore : public Store {
  public:
    struct OpenResult {
        std::unique_ptr<BrowserStore> store;
        std::string error;                 // set when store is null
        std::vector<std::string> notices;  // e.g. a damaged save kept aside
    };

    // Takes what the page read; fails when the page could not open the save.
    static OpenResult open();

    // Why the page's newest write did not land (a full quota, the save taken by another tab),
    // or "" while saving works: the window shows its warning band for it as for a full disk.
    std::string saveProblem() const override;

    // The record as it stands is kept as "replaced-STAMP" in the same IndexedDB transaction
    // that writes the new one.
    std::string replaceAll(const std::map<std::string, Value>& values,
                           std::string& keptAs) override;

  protected:
    void persist(Batch batch) override;
    // A page cannot wait: this starts the newest write at once.
    void waitDurable() override;

  private:
    explicit BrowserStore(std::map<std::string, Value> values);

    // The save as the batches so far made it.
    std::map<std::string, Value> image_;
    // The next batch is an import's; persist() then names the record it kept aside here.
    bool replacing_ = false;
    std::string keptAs_;
};

}  // namespace qm
