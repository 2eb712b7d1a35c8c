#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "Must.h"
#include "enemies/Boss.h"
#include "enemies/Tangke.h"
#include "platform/Collider.h"

namespace qm::testing {

// The game's scene with helpers for the enemy side: tanks placed where a test wants them,
// a hero stand-in that never walks, and stand-ins for the hero's projectiles.
class EnemyTest : public GameTest {
  protected:
    // Runs frames while keeping the stage flow still (no wave start, no clear), so a test
    // sees only the enemies it made.
    void play(double s) {
        for (long i = 0, n = std::lround(s * 60.0); i < n; ++i) {
            luoji().jiancetankesiwangtime = -1.0e9f;
            frames(1);
        }
    }

    // A confirmed run at a stage, loaded and past its first frame.
    void start(int stage, int school = 1, int difficulty = 1) {
        confirmedRun(school, difficulty);
        store.setInt("guanka", stage);
        store.setInt("jianchaboss", 9);  // no boss comes back at launch
        load();
        play(1.0 / 60.0);
    }

    // A tank from the template, spawned by the controller at that offset from the enemy
    // base, past its first frame.
    Tangke* tank(glm::vec2 offset = {0, 0}) {
        engine().random().queue(offset.x);
        engine().random().queue(offset.y);
        luoji().Shengchengtanke();
        GameObject& base = *luoji().tankejidi;
        Tangke* t = &must(
            must(base.transform().child(base.transform().childCount() - 1)).getComponent<Tangke>());
        play(1.0 / 60.0);
        return t;
    }

    // Replaces the scene's hero with a still stand-in tagged like a hero, at that spot.
    GameObject* hero(glm::vec2 at) {
        GameObject* spawn = &*luoji().playchushengdi;
        for (GameObject* h : spawn->transform().children()) scene().destroy(h);
        GameObject* h = scene().createObject("playwuti", spawn);
        h->setTag("Player");
        h->transform().setPosition(glm::vec3(at, 0));
        Collider::box(*h, {4, 3}, true);
        play(1.0 / 60.0);
        return h;
    }

    // An object with a tag and a trigger body, like a hero projectile or burning area.
    GameObject* touching(const std::string& tag, glm::vec3 at, float radius = 0.5f) {
        GameObject* o = scene().createObject(tag);
        o->setTag(tag);
        o->transform().setPosition(at);
        Collider::circle(*o, radius, true);
        return o;
    }

    // Live copies of a template, by name.
    std::vector<GameObject*> copies(const std::string& name) {
        std::vector<GameObject*> out;
        for (GameObject* o : scene().findAllIncludingHidden(name))
            if (!o->destroying()) out.push_back(o);
        return out;
    }
};

}  // namespace qm::testing
