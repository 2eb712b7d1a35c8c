#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/SaveTransfer.h"
#include "platform/Ref.h"

namespace qm {

class GameObject;
class Label;
class Menu;
class Scene;
class Session;

// The menu's 导出存档 and 导入存档: the run handed out as a save code, and a code brought in,
// shown and confirmed before it replaces the run. Their panels lie over the menu, on the
// game's canvas like the menu's own. Where a code goes and comes from is the front end's:
// the window's clipboard and data folder, or the page's clipboard, download and paste box.
class SavePanels {
  public:
    struct Exits {
        // Hands the code out (fileName is what a file of it is called); returns the lines
        // that tell the player where it went, or what failed.
        std::function<std::vector<std::string>(const std::string& code,
                                               const std::string& fileName)>
            send;
        // Asks the player for a code that comes back later through offer() (the page).
        std::function<void()> ask;
        // Or reads one at once: the clipboard's text ("" when it holds none).
        std::function<std::string()> clipboard;
    };

    SavePanels(Session& session, Menu& menu, Exits exits);

    // Puts the panels over the menu when they are not there yet; after Menu::attach.
    void attach(Scene& scene);

    void exportSave();
    void importSave();
    // A code came in (the clipboard, a dropped file, the page's paste box): the menu opens on
    // the run it holds and asks, or says why it cannot be imported.
    void offer(const std::string& text);
    void offerFile(const std::string& path);
    // The answer to the question offer() asked.
    void confirm();
    void cancel();
    // A line to add under what the save panel shows (the page's clipboard answers late).
    void note(const std::string& line);

    // The window's exits: SDL's clipboard, and the .qmsave file written into folder.
    static Exits windowExits(const std::string& folder);
    // quellmark-YYYYMMDD-HHMMSS.qmsave, in local time.
    static std::string fileNameFor(int64_t ms);

    static constexpr const char* kSavePanel = "savePanel";
    static constexpr const char* kImportPanel = "importPanel";

  private:
    void show(const std::string& title, const std::vector<std::string>& lines);

    Session& session_;
    Menu& menu_;
    Exits exits_;
    Ref<GameObject> savePanel_, importPanel_;
    Ref<Label> saveTitle_, saveBody_, importBody_;
    savetransfer::Offer offered_;
    // Shown once the scene the import reloads has its panels again.
    std::vector<std::string> afterReload_;
};

}  // namespace qm
