#pragma once

#include <optional>
#include <string>

#include "platform/ActionRegistry.h"

namespace qm {

// The controller's own operations (core/Actions.cpp) and the run setup's
// (core/SetupActions.cpp); every rule folder has its own register...Actions beside them, and
// game/GameActions.cpp gathers them all into the one registry.
void registerCoreActions(ActionRegistry& registry);
void registerSetupActions(ActionRegistry& registry);

// Handlers for "Class.Method" entries: the object comes from the class's own accessor at
// call time, so a handler always acts on the live scene.
namespace actions {

template <class T>
using Getter = T* (*)();

inline std::string missing(const char* cls) {
    return std::string("there is no ") + cls + " in the scene";
}

template <class T>
ActionRegistry::Handler none(const char* cls, Getter<T> get, void (T::*method)()) {
    return [=](const std::optional<std::string>& arg) -> std::string {
        if (arg) return "takes no argument";
        T* t = get();
        if (!t) return missing(cls);
        (t->*method)();
        return "";
    };
}

// For operations whose bool argument changes nothing; it may be left out (false).
template <class T>
ActionRegistry::Handler flag(const char* cls, Getter<T> get, void (T::*method)(bool)) {
    return [=](const std::optional<std::string>& arg) -> std::string {
        bool value = false;
        if (arg) {
            auto parsed = ActionRegistry::parseBool(*arg);
            if (!parsed) return "expects true or false, not \"" + *arg + "\"";
            value = *parsed;
        }
        T* t = get();
        if (!t) return missing(cls);
        (t->*method)(value);
        return "";
    };
}

template <class T, class Int>
ActionRegistry::Handler integer(const char* cls, Getter<T> get, void (T::*method)(Int)) {
    return [=](const std::optional<std::string>& arg) -> std::string {
        if (!arg) return "expects a whole number";
        auto parsed = ActionRegistry::parseInt(*arg);
        if (!parsed) return "expects a whole number, not \"" + *arg + "\"";
        T* t = get();
        if (!t) return missing(cls);
        (t->*method)(static_cast<Int>(*parsed));
        return "";
    };
}

template <class T>
ActionRegistry::Handler text(const char* cls, Getter<T> get,
                             void (T::*method)(const std::string&)) {
    return [=](const std::optional<std::string>& arg) -> std::string {
        T* t = get();
        if (!t) return missing(cls);
        (t->*method)(arg.value_or(""));
        return "";
    };
}

}  // namespace actions
}  // namespace qm
