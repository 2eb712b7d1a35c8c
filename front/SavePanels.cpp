/*
 * Carries a save out of the game as a text code and back in, through two panels laid over the
 * menu. exportSave() makes a code from the store and hands it to exits_.send. Text from the
 * clipboard or a file goes through offer(), which keeps what it read in offered_ until confirm()
 * or cancel() clears it. confirm() replaces the store's values and requests the scene again; the
 * new scene needs new panels, so the outcome waits in afterReload_ until attach() has built them.
 * The menu has to be attached first.
 */
#include "front/SavePanels.h"

#include <SDL.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "front/Menu.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Ui.h"
#include "run/Session.h"

namespace qm {

namespace {

const glm::vec4 kBox = kit::rgb(0x223047, 1.0f);
const glm::vec4 kTitle = kit::rgb(0xFFE599);
// A code is a few kilobytes; a dropped file far past that is not one.
constexpr std::streamsize kMostFile = 1 << 20;

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Button* panelButton(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 at,
                    glm::vec2 size, const std::string& caption, std::function<void()> onClick) {
    Button* b = kit::button(scene, parent, name, at, size, caption, "");
    b->onClick.addListener(std::move(onClick));
    if (Label* text = kit::caption(*b)) text->fontSize = 2.0f;
    return b;
}

std::string runLine(const savetransfer::Offer& o) {
    return fmt::format("关卡 {}  等级 {}  金币 {}", o.stage, o.level, o.gold);
}

// What the player reads first about a refused code; the details follow as the code says them.
const char* headline(savecode::Problem p) {
    switch (p) {
        case savecode::Problem::Cut:
            return "存档码不完整，可能没有复制全。";
        case savecode::Problem::Damaged:
            return "存档码已损坏：有字符被改动了。";
        case savecode::Problem::Version:
            return "这个存档码来自更新的版本，请先更新游戏。";
        case savecode::Problem::Content:
            return "存档码里有这个版本不认识的内容。";
        case savecode::Problem::Malformed:
            return "存档码的内容有误。";
        case savecode::Problem::NotACode:
        case savecode::Problem::None:
            break;
    }
    // Reached for NotACode and None, and for a value that has no case above.
    return "这不是存档码。";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    // A break goes in only once there is text: "a" and "b" give two lines, while an empty first
    // line leaves no gap at the top.
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

}  // namespace

SavePanels::SavePanels(Session& session, Menu& menu, Exits exits)
    : session_(session), menu_(menu), exits_(std::move(exits)) {}

void SavePanels::attach(Scene& scene) {
    if (savePanel_ && importPanel_) return;
    GameObject* menu = scene.findIncludingHidden(Menu::kPanel);
    if (!menu) return;
    // Over the whole menu, so the menu's buttons under it take no click while it is up.
    GameObject* save = kit::panel(scene, menu, kSavePanel, {0, 0}, {54, 96}, glm::vec4(0), false);
    kit::panel(scene, save, "savePanelBox", {0, 0}, {46, 36}, kBox, true);
    saveTitle_ = kit::label(scene, save, "savePanelTitle", {0, 13.5f}, {40, 4}, 2.6f, "");
    saveTitle_->color = kTitle;
    saveBody_ = kit::label(scene, save, "savePanelText", {0, 1.5f}, {42, 17}, 1.8f, "");
    panelButton(scene, save, "savePanelClose", {0, -12}, {20, 6}, "关闭",
                [this] { menu_.toggle(); });
    savePanel_ = save;
    menu_.addLayer(*save);

    GameObject* ask = kit::panel(scene, menu, kImportPanel, {0, 0}, {54, 96}, glm::vec4(0), false);
    kit::panel(scene, ask, "importPanelBox", {0, 0}, {46, 36}, kBox, true);
    kit::label(scene, ask, "importPanelTitle", {0, 13.5f}, {40, 4}, 2.6f, "导入这个存档？")->color =
        kTitle;
    importBody_ = kit::label(scene, ask, "importPanelText", {0, 1.5f}, {42, 17}, 1.8f, "");
    Button* yes = panelButton(scene, ask, "importConfirm", {-10.5f, -12}, {19, 6}, "确认导入",
                              [this] { confirm(); });
    yes->color = kit::rgb(0x8E3B2F);
    panelButton(scene, ask, "importCancel", {10.5f, -12}, {19, 6}, "取消", [this] { cancel(); });
    importPanel_ = ask;
    menu_.addLayer(*ask);

    // Filled by confirm() before the reload. It is shown once the panels exist and then emptied,
    // so a later reload does not repeat it.
    if (!afterReload_.empty()) {
        show("导入完成", afterReload_);
        afterReload_.clear();
    }
}

void SavePanels::show(const std::string& title, const std::vector<std::string>& lines) {
    // The panel is a child of the menu's panel and would stay unseen while the menu is closed.
    menu_.open();
    if (GameObject* ask = importPanel_.get()) ask->setActive(false);
    if (Label* t = saveTitle_.get()) t->text = title;
    if (Label* b = saveBody_.get()) b->text = joined(lines);
    if (GameObject* p = savePanel_.get()) {
        p->transform().setAsLastSibling();
        p->setActive(true);
    }
}

void SavePanels::note(const std::string& line) {
    // Adds to the words already there and does not open the panel itself.
    if (Label* b = saveBody_.get()) b->text += (b->text.empty() ? "" : "\n") + line;
}

void SavePanels::exportSave() {
    // The run as it is now, not as the last save moment left it.
    session_.end();
    // One reading of the clock serves both the code and the file name, so the two agree.
    const int64_t now = nowMs();
    std::string error;
    const std::string code = savetransfer::makeCode(session_.store(), now, nullptr, error);
    // An empty code means failure, with the reason in error.
    if (code.empty()) {
        show("导出存档", {"无法导出：" + error});
        return;
    }
    // Read back from the finished code, so the player sees the stage, level and gold the code
    // really carries.
    std::vector<std::string> lines = {runLine(savetransfer::readCode(code))};
    if (exits_.send)
        for (const std::string& l : exits_.send(code, fileNameFor(now))) lines.push_back(l);
    show("导出存档", lines);
}

void SavePanels::importSave() {
    // When set, ask takes over and the clipboard is not looked at.
    if (exits_.ask) {
        exits_.ask();
        return;
    }
    std::string text = exits_.clipboard ? exits_.clipboard() : "";
    // Empty or blank text gets advice on what to copy, not the message for a broken code.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        show("导入存档", {"剪贴板里没有存档码。", "先复制存档码再点导入存档，",
                          "或者把 .qmsave 文件拖进窗口。"});
        return;
    }
    offer(text);
}

void SavePanels::offer(const std::string& text) {
    // Replaces any earlier offer even when this text is refused, so confirm() cannot import a code
    // from before.
    offered_ = savetransfer::readCode(text);
    if (!offered_.ok()) {
        show("无法导入", {headline(offered_.problem), offered_.error, "当前的存档没有改动。"});
        return;
    }
    menu_.open();
    // Only one of the two panels shows at a time; show() does the same the other way round.
    if (GameObject* s = savePanel_.get()) s->setActive(false);
    if (Label* b = importBody_.get())
        b->text = joined({runLine(offered_),
                          "导出于 " + savetransfer::exportedAtText(offered_.contents.exportedAtMs),
                          "它会替换当前的进度；", "当前的存档会另存一份。"});
    if (GameObject* p = importPanel_.get()) {
        p->transform().setAsLastSibling();
        p->setActive(true);
    }
}

void SavePanels::offerFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Room for one byte past the limit tells the sizes apart: a file of up to 1048576 bytes ends
    // before the buffer is full and sets eof, a longer one fills it without eof.
    std::string text(static_cast<size_t>(kMostFile) + 1, '\0');
    in.read(&text[0], kMostFile + 1);
    text.resize(static_cast<size_t>(in.gcount()));
    // A file that did not open or is too long has no eof, and an empty one has no text; all three
    // are refused here.
    if (!in.eof() || text.empty()) {
        show("无法导入", {"读不了这个文件：", path, "当前的存档没有改动。"});
        return;
    }
    offer(text);
}

void SavePanels::confirm() {
    if (!offered_.ok()) return;
    // Moved to a local and the member reset, so the offer does not stay waiting after this press.
    savetransfer::Offer offer = std::move(offered_);
    offered_ = savetransfer::Offer{};
    // Kept aside as it is now, then replaced whole.
    session_.end();
    std::string keptAs;
    const std::string problem = session_.store().replaceAll(offer.contents.values, keptAs);
    // A problem with nothing kept aside ends the import here. A problem with a kept copy still
    // goes on to the reload and is told as the last line. No problem and no copy is reported as an
    // old save that was empty.
    if (!problem.empty() && keptAs.empty()) {
        show("无法导入", {problem, "当前的存档没有改动。"});
        return;
    }
    afterReload_ = {runLine(offer)};
    afterReload_.push_back(keptAs.empty() ? "原来的存档是空的。" : "原来的存档另存为：");
    if (!keptAs.empty()) afterReload_.push_back(keptAs);
    if (!problem.empty()) afterReload_.push_back(problem);
    // The run starts from the new save as a launch would.
    session_.engine().requestScene(kSampleScene);
}

void SavePanels::cancel() {
    offered_ = savetransfer::Offer{};
    // Hides only this panel, so the player is back in the menu.
    if (GameObject* p = importPanel_.get()) p->setActive(false);
}

std::string SavePanels::fileNameFor(int64_t ms) {
    // Milliseconds become whole seconds, and the name shows them in the player's local time. With
    // a four-digit year it has 32 characters, well inside the buffer.
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[48];
    std::strftime(buf, sizeof buf, "quellmark-%Y%m%d-%H%M%S.qmsave", &tm);
    return buf;
}

SavePanels::Exits SavePanels::windowExits(const std::string& folder) {
    Exits e;
    // The folder is captured by value because the function outlives this call.
    e.send = [folder](const std::string& code, const std::string& fileName) {
        std::vector<std::string> lines;
        // Clipboard and file are tried independently, so when one fails the player can still have
        // the other, and each reports its own result.
        if (SDL_SetClipboardText(code.c_str()) == 0)
            lines.push_back("存档码已复制到剪贴板。");
        else
            lines.push_back(std::string("无法复制到剪贴板：") + SDL_GetError());
        // An empty folder means the current directory.
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + fileName;
        // Written under a temporary name and renamed when complete, so a failed write leaves no
        // partial file under the final name.
        const std::string temp = path + ".tmp";
        bool written = false;
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << code << "\n";
            // Flushed before the stream is tested, so an error still held back by buffering, such
            // as a full disk, shows here. The block then closes the file ahead of the rename.
            out.flush();
            written = static_cast<bool>(out);
        }
        // The rename is tried only after a good write; if either fails, the temporary file is
        // removed.
        written = written && std::rename(temp.c_str(), path.c_str()) == 0;
        if (!written) std::remove(temp.c_str());
        lines.push_back(written ? "存档文件：" : "无法写入存档文件：");
        lines.push_back(path);
        return lines;
    };
    e.clipboard = [] {
        if (!SDL_HasClipboardText()) return std::string();
        char* text = SDL_GetClipboardText();
        // Whatever else lies on the clipboard, no more of it is kept than of a dropped file.
        std::string out = text ? text : "";
        if (out.size() > static_cast<size_t>(kMostFile)) out.resize(static_cast<size_t>(kMostFile));
        // The text belongs to the caller and must be released with SDL_free, after it has been
        // copied.
        SDL_free(text);
        return out;
    };
    return e;
}

}  // namespace qm
