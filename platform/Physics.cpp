#include "platform/Physics.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>

#include "platform/Collider.h"
#include "platform/GameObject.h"

namespace qm {

namespace {

struct WorldShape {
    b2CircleShape circle;
    b2PolygonShape polygon;
    const b2Shape* shape = nullptr;
    b2Transform xf;
    b2AABB aabb;
};

void worldShape(const Collider& c, WorldShape& out) {
    const Transform& t = c.gameObject().transform();
    glm::vec3 pos = t.position();
    glm::vec3 scale = glm::abs(t.lossyScale());
    glm::vec3 right = t.rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
    float angle = std::atan2(right.y, right.x);
    out.xf.Set(b2Vec2(pos.x, pos.y), angle);
    b2Vec2 offset(c.offset.x * scale.x, c.offset.y * scale.y);
    if (c.shape == Collider::Shape::Circle) {
        out.circle.m_p = offset;
        out.circle.m_radius = std::max(0.001f, c.radius * std::max(scale.x, scale.y));
        out.shape = &out.circle;
    } else {
        float hx = std::max(0.005f, 0.5f * c.size.x * scale.x);
        float hy = std::max(0.005f, 0.5f * c.size.y * scale.y);
        out.polygon.SetAsBox(hx, hy, offset, 0.0f);
        out.shape = &out.polygon;
    }
    out.shape->ComputeAABB(&out.aabb, out.xf, 0);
}

struct Candidate {
    const b2DynamicTree* tree;
    Collider* self;
    std::vector<Collider*>* found;
    bool QueryCallback(int32 proxyId) {
        auto* other = static_cast<Collider*>(tree->GetUserData(proxyId));
        if (other != self) found->push_back(other);
        return true;
    }
};

bool live(const Collider* c) {
    const GameObject& o = c->gameObject();
    return o.activeInHierarchy();
}

}  // namespace

void Physics::add(Collider* collider) {
    if (std::find(colliders_.begin(), colliders_.end(), collider) != colliders_.end()) return;
    collider->serial = nextSerial_++;
    colliders_.push_back(collider);
}

void Physics::remove(Collider* collider) {
    auto it = std::find(colliders_.begin(), colliders_.end(), collider);
    if (it == colliders_.end()) return;
    if (collider->proxy >= 0) tree_.DestroyProxy(collider->proxy);
    collider->proxy = -1;
    unsigned s = collider->serial;
    for (auto p = touching_.begin(); p != touching_.end();)
        p = (p->first == s || p->second == s) ? touching_.erase(p) : std::next(p);
    colliders_.erase(it);
}

void Physics::clear() {
    for (Collider* c : colliders_) {
        if (c->proxy >= 0) tree_.DestroyProxy(c->proxy);
        c->proxy = -1;
    }
    colliders_.clear();
    touching_.clear();
}

void Physics::step() {
    // Bring the tree up to date; hidden colliders leave it and lose their pairs.
    std::vector<WorldShape> shapes(colliders_.size());
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (!live(c)) {
            if (c->proxy >= 0) {
                tree_.DestroyProxy(c->proxy);
                c->proxy = -1;
            }
            continue;
        }
        worldShape(*c, shapes[i]);
        if (c->proxy < 0)
            c->proxy = tree_.CreateProxy(shapes[i].aabb, c);
        else
            tree_.MoveProxy(c->proxy, shapes[i].aabb, b2Vec2(0.0f, 0.0f));
    }

    // Index of each collider's shape, found by serial.
    std::vector<std::pair<unsigned, size_t>> bySerial;
    bySerial.reserve(colliders_.size());
    for (size_t i = 0; i < colliders_.size(); ++i)
        if (colliders_[i]->proxy >= 0) bySerial.emplace_back(colliders_[i]->serial, i);
    std::sort(bySerial.begin(), bySerial.end());
    auto shapeIndex = [&](unsigned serial) {
        return std::lower_bound(bySerial.begin(), bySerial.end(), std::make_pair(serial, size_t(0)))
            ->second;
    };

    std::set<Pair> now;
    std::vector<Collider*> found;
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider* a = colliders_[i];
        if (a->proxy < 0) continue;
        found.clear();
        Candidate query{&tree_, a, &found};
        tree_.Query(&query, shapes[i].aabb);
        for (Collider* b : found) {
            if (b->serial < a->serial) continue;  // each pair once
            if (&b->gameObject() == &a->gameObject()) continue;
            const WorldShape& sb = shapes[shapeIndex(b->serial)];
            if (!b2TestOverlap(shapes[i].aabb, sb.aabb)) continue;
            if (b2TestOverlap(shapes[i].shape, 0, sb.shape, 0, shapes[i].xf, sb.xf))
                now.insert({a->serial, b->serial});
        }
    }

    // Events go out after the pairs are known, so handlers may make and destroy objects.
    struct Event {
        Collider* a;
        Collider* b;
        bool began;
    };
    std::vector<Event> events;
    auto colliderOf = [&](unsigned serial) { return colliders_[shapeIndex(serial)]; };
    for (const Pair& p : now)
        if (!touching_.count(p))
            events.push_back({colliderOf(p.first), colliderOf(p.second), true});
    for (const Pair& p : now) events.push_back({colliderOf(p.first), colliderOf(p.second), false});
    touching_ = std::move(now);

    for (const Event& e : events) {
        GameObject& ga = e.a->gameObject();
        GameObject& gb = e.b->gameObject();
        bool trigger = e.a->isTrigger || e.b->isTrigger;
        if (!trigger && !e.began) continue;
        auto deliver = [&](GameObject& to, GameObject& other) {
            // Indexed: a handler may add components to its own object.
            for (size_t k = 0; k < to.components().size(); ++k) {
                Component* c = to.components()[k].get();
                if (!trigger)
                    c->OnCollisionEnter(other);
                else if (e.began)
                    c->OnTriggerEnter(other);
                else
                    c->OnTriggerStay(other);
            }
        };
        deliver(ga, gb);
        deliver(gb, ga);
    }
}

}  // namespace qm
