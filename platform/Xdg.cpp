/*
 * Finds the user's folders through a lookup function passed in by the caller, so another
 * environment can stand in for the process's own. The data, config and state lookups share one
 * rule, which asks for the home folder only when their variable gives no absolute path.
 */
#include "platform/Xdg.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qm::xdg {

namespace {

// The size check keeps the root folder "/" from becoming an empty path.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The variable when it names an absolute path, else the default under the home folder.
std::string base(const Env& env, const char* variable, const char* underHome) {
    const char* value = env(variable);
    if (value && value[0] == '/') return withoutTrailingSlashes(value);
    std::string h = home(env);
    // The default begins with a slash, so a home of "/" is emptied to give "/.config" and not
    // "//.config".
    if (h == "/") h.clear();
    return h + underHome;
}

}  // namespace

const char* systemEnv(const char* name) {
    return std::getenv(name);
}

std::string home(const Env& env) {
    if (const char* h = env("HOME"); h && *h) return withoutTrailingSlashes(h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return withoutTrailingSlashes(pw->pw_dir);
    return ".";
}

std::string dataHome(const Env& env) {
    return base(env, "XDG_DATA_HOME", "/.local/share");
}

std::string configHome(const Env& env) {
    return base(env, "XDG_CONFIG_HOME", "/.config");
}

std::string stateHome(const Env& env) {
    return base(env, "XDG_STATE_HOME", "/.local/state");
}

std::string makePrivateFolders(const std::string& path) {
    if (path.empty()) return "";
    // Each leading part in turn, so every folder made here gets the mode, not only the last.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        // "/a/b" yields "/a" and then "/a/b"; a doubled slash yields a part ending in '/', which
        // is skipped.
        const std::string part = path.substr(0, at);
        if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0700) != 0 &&
            errno != EEXIST)
            return "cannot create the folder " + part + ": " + std::strerror(errno);
        if (at == std::string::npos) break;
    }
    struct stat st {};
    // EEXIST also comes back for a plain file, so the final path must prove to be a folder.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "cannot create the folder " + path + ": something else is in the way";
    return "";
}

}  // namespace qm::xdg
