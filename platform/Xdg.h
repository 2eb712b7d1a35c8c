#pragma once

#include <functional>
#include <string>

namespace qm::xdg {

// Where a desktop user's files go: the XDG base directories. A variable that is unset, empty
// or relative is ignored (relative ones would follow the working folder around), and the
// default under the home folder is used.
using Env = std::function<const char*(const char*)>;
// The process environment.
const char* systemEnv(const char* name);

// $HOME, else the password database's home, else ".".
std::string home(const Env& env = systemEnv);
// $XDG_DATA_HOME, else ~/.local/share: saves.
std::string dataHome(const Env& env = systemEnv);
// $XDG_CONFIG_HOME, else ~/.config: settings.
std::string configHome(const Env& env = systemEnv);
// $XDG_STATE_HOME, else ~/.local/state: logs.
std::string stateHome(const Env& env = systemEnv);

// Creates the folder and any missing parent with mode 0700 (other users have no business in
// a player's saves and settings); folders that exist are left as they are. Returns "" or why
// it could not.
std::string makePrivateFolders(const std::string& path);

}  // namespace qm::xdg
