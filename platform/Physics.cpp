#include "platform/Physics.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_dynamic_tree.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <chrono>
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
    glm::vec3 pos, scale;
    glm::quat turn;
    t.world(pos, turn, scale);
    scale = glm::abs(scale);
    out.xf.p.Set(pos.x, pos.y);
    // A shot flies on as it was fired: its turn is worked out again only when it changes.
    if (!c.turnKnown || turn != c.lastTurn) {
        glm::vec3 right = turn * glm::vec3(1.0f, 0.0f, 0.0f);
        c.lastRot.Set(std::atan2(right.y, right.x));
        c.lastTurn = turn;
        c.turnKnown = true;
    }
    out.xf.q = c.lastRot;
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

bool shapesTouch(const WorldShape& a, const WorldShape& b) {
    return b2TestOverlap(a.aabb, b.aabb) && b2TestOverlap(a.shape, 0, b.shape, 0, a.xf, b.xf);
}

// Whether a's object has a rule for this contact with b's object.
bool wants(const Collider& a, const Collider& b, bool trigger) {
    const ContactMask& m = a.gameObject().contactMask();
    return ((trigger ? m.trigger() : m.collisionEnter) & b.gameObject().tagBit()) != 0;
}

uint64_t pairKey(const Collider& a, const Collider& b) {
    return (uint64_t{a.serial} << 32) | b.serial;
}

// The step's lists keep their storage; one that must grow takes half as much again, so a
// crowd at a new peak does not send each of them to the heap every few steps.
template <class V>
void roomFor(V& v, size_t n) {
    if (n > v.capacity()) v.reserve(n + n / 2);
}

}  // namespace

// The broadphase is split into one tree per partner tag and kind (trigger or solid), so a
// listener asks only the trees its rules name, and colliders nobody asks for stay out of
// every tree.
constexpr int kBuckets = 128;

int bucketOf(const Collider& c) {
    uint64_t bit = c.gameObject().tagBit();
    int index = 0;
    while (bit > 1) {
        bit >>= 1;
        ++index;
    }
    return index * 2 + (c.isTrigger ? 1 : 0);
}

struct Physics::Impl {
    struct Pair {
        uint64_t key;  // serials, the older collider high
        Collider* a;
        Collider* b;
        bool trigger;
    };
    enum : uint8_t { Hidden, Live, Shaped };

    std::unique_ptr<b2DynamicTree> trees[kBuckets];
    std::vector<Collider*> colliders;  // a collider's slot is its place here
    std::vector<WorldShape> shapes;    // same places, valid where state is Shaped
    std::vector<uint8_t> state;
    std::vector<int16_t> bucketNow;  // same places, the bucket of a live collider
    std::vector<uint32_t> listeners;
    std::vector<uint8_t> listening;  // same places: in listeners
    // Per bucket, this step: live members; the tags every member wants from a trigger partner
    // and from a solid one; the tags its listeners want in trigger and in solid trees.
    int count[kBuckets];
    uint64_t allFromTrigger[kBuckets], allFromSolid[kBuckets];
    uint64_t anyTrigger[kBuckets], anySolid[kBuckets];
    bool asked[kBuckets];

    // Whether every live member of `to` wants a partner from `from`, so `to`'s members query
    // `from`'s tree themselves.
    bool allWant(int to, int from) const {
        if (count[to] == 0) return false;
        uint64_t m = (from & 1) ? allFromTrigger[to] : allFromSolid[to];
        return (m >> (from / 2)) & 1;
    }
    // A listener in `from` leaves the tree of `to` alone when the members of `to` will find
    // every such pair from their side; when both sides would, the bigger bucket asks.
    bool skips(int from, int to) const {
        if (from == to || !allWant(to, from)) return false;
        if (!allWant(from, to)) return true;
        return count[from] != count[to] ? count[from] < count[to] : from < to;
    }
    std::vector<Pair> found;
    std::vector<uint64_t> touching;  // keys of the last step, sorted
    std::vector<Contact> contacts;
    uint32_t nextSerial = 1;
    uint64_t steps = 0;
    double seconds = 0;

    b2DynamicTree& tree(int bucket) {
        if (!trees[bucket]) trees[bucket] = std::make_unique<b2DynamicTree>();
        return *trees[bucket];
    }

    // The query from one listener into one tree: keeps each pair once, found from the older
    // side when both sides listen.
    struct Query {
        Impl* impl;
        b2DynamicTree* tree;
        Collider* self;
        int selfBucket;
        const WorldShape* shape;
        bool QueryCallback(int32 proxyId) {
            auto* other = static_cast<Collider*>(tree->GetUserData(proxyId));
            if (other == self || &other->gameObject() == &self->gameObject()) return true;
            bool trigger = self->isTrigger || other->isTrigger;
            // Found from the older side when the other side asks this tree too.
            if (other->serial < self->serial && wants(*other, *self, trigger) &&
                !impl->skips(other->bucket, selfBucket))
                return true;
            if (!shapesTouch(*shape, impl->shapes[other->slot])) return true;
            Collider* a = self->serial < other->serial ? self : other;
            Collider* b = a == self ? other : self;
            roomFor(impl->found, impl->found.size() + 1);
            impl->found.push_back(Pair{pairKey(*a, *b), a, b, trigger});
            return true;
        }
    };

    void query(uint32_t i, uint64_t tags, int kind) {
        int self = bucketNow[i];
        for (int index = 0; tags; ++index, tags >>= 1) {
            if (!(tags & 1)) continue;
            int bucket = index * 2 + kind;
            if (!trees[bucket] || skips(self, bucket)) continue;
            Query q{this, trees[bucket].get(), colliders[i], self, &shapes[i]};
            trees[bucket]->Query(&q, shapes[i].aabb);
        }
    }

    void leaveTree(Collider* c) {
        if (c->proxy >= 0) tree(c->bucket).DestroyProxy(c->proxy);
        c->proxy = -1;
    }
};

Physics::Physics() : impl_(std::make_unique<Impl>()) {
    // Room for the crowd of a late stage from the start (stage 45 peaks past 2,000
    // colliders); untouched room costs address space, not memory.
    Impl& m = *impl_;
    constexpr size_t kColliders = 4096, kPairs = 1024;
    m.colliders.reserve(kColliders);
    m.shapes.reserve(kColliders);
    m.state.reserve(kColliders);
    m.bucketNow.reserve(kColliders);
    m.listeners.reserve(kColliders);
    m.listening.reserve(kColliders);
    m.found.reserve(kPairs);
    m.touching.reserve(kPairs);
    m.contacts.reserve(2 * kPairs);
}
Physics::~Physics() {
    clear();
}

void Physics::add(Collider* collider) {
    if (collider->physics == this) return;
    collider->physics = this;
    collider->serial = impl_->nextSerial++;
    collider->slot = static_cast<uint32_t>(impl_->colliders.size());
    roomFor(impl_->colliders, impl_->colliders.size() + 1);
    impl_->colliders.push_back(collider);
}

void Physics::remove(Collider* collider) {
    // Its pairs are not searched for: serials never return, so they simply fail to appear
    // in the next step.
    Impl& m = *impl_;
    if (collider->physics != this) return;
    m.leaveTree(collider);
    uint32_t slot = collider->slot;
    Collider* last = m.colliders.back();
    m.colliders[slot] = last;
    last->slot = slot;
    m.colliders.pop_back();
    collider->physics = nullptr;
}

void Physics::clear() {
    Impl& m = *impl_;
    for (Collider* c : m.colliders) {
        m.leaveTree(c);
        c->physics = nullptr;
    }
    for (auto& t : m.trees) t.reset();
    m.colliders.clear();
    m.touching.clear();
    m.found.clear();
    m.contacts.clear();
}

size_t Physics::touchingPairs() const {
    return impl_->touching.size();
}

size_t Physics::colliderCount() const {
    return impl_->colliders.size();
}

const std::vector<Physics::Contact>& Physics::lastContacts() const {
    return impl_->contacts;
}

bool Physics::overlapNow(const Collider& a, const Collider& b) {
    WorldShape sa, sb;
    worldShape(a, sa);
    worldShape(b, sb);
    return shapesTouch(sa, sb);
}

Physics::Box Physics::boxNow(const Collider& c) {
    WorldShape s;
    worldShape(c, s);
    return {s.aabb.lowerBound.x, s.aabb.lowerBound.y, s.aabb.upperBound.x, s.aabb.upperBound.y};
}

void Physics::entries(std::vector<Entry>& out) const {
    out.clear();
    const Impl& m = *impl_;
    for (size_t i = 0; i < m.colliders.size() && i < m.state.size(); ++i) {
        const Collider* c = m.colliders[i];
        if (m.state[i] == Impl::Hidden) continue;
        Box box = m.state[i] == Impl::Shaped
                      ? Box{m.shapes[i].aabb.lowerBound.x, m.shapes[i].aabb.lowerBound.y,
                            m.shapes[i].aabb.upperBound.x, m.shapes[i].aabb.upperBound.y}
                      : boxNow(*c);
        out.push_back({c->serial, box, c->gameObject().contactMask().any()});
    }
}

uint64_t Physics::stepsRun() const {
    return impl_->steps;
}

double Physics::stepSeconds() const {
    return impl_->seconds;
}

void Physics::step() {
    Impl& m = *impl_;
    auto began = std::chrono::steady_clock::now();
    // Which colliders listen, what each bucket wants, and which trees will be asked.
    size_t n = m.colliders.size();
    roomFor(m.shapes, n);
    roomFor(m.state, n);
    roomFor(m.bucketNow, n);
    roomFor(m.listeners, n);
    roomFor(m.listening, n);
    m.shapes.resize(n);
    m.state.assign(n, Impl::Hidden);
    m.bucketNow.assign(n, -1);
    m.listening.assign(n, 0);
    m.listeners.clear();
    for (int b = 0; b < kBuckets; ++b) {
        m.count[b] = 0;
        m.allFromTrigger[b] = m.allFromSolid[b] = ~uint64_t{0};
        m.anyTrigger[b] = m.anySolid[b] = 0;
        m.asked[b] = false;
    }
    for (size_t i = 0; i < n; ++i) {
        Collider* c = m.colliders[i];
        if (!c->gameObject().activeInHierarchy()) continue;
        m.state[i] = Impl::Live;
        int b = bucketOf(*c);
        m.bucketNow[i] = static_cast<int16_t>(b);
        const ContactMask& mask = c->gameObject().contactMask();
        // A trigger only ever makes trigger pairs; a solid makes collisions with solids.
        uint64_t withTriggers = mask.trigger();
        uint64_t withSolids = c->isTrigger ? mask.trigger() : mask.collisionEnter;
        ++m.count[b];
        m.allFromTrigger[b] &= withTriggers;
        m.allFromSolid[b] &= withSolids;
        if (!(withTriggers | withSolids)) continue;
        m.anyTrigger[b] |= withTriggers;
        m.anySolid[b] |= withSolids;
        m.listeners.push_back(static_cast<uint32_t>(i));
        m.listening[i] = 1;
    }
    for (int from = 0; from < kBuckets; ++from) {
        for (int kind = 0; kind < 2; ++kind) {
            uint64_t tags = kind ? m.anyTrigger[from] : m.anySolid[from];
            for (int index = 0; tags; ++index, tags >>= 1)
                if ((tags & 1) && !m.skips(from, index * 2 + kind))
                    m.asked[index * 2 + kind] = true;
        }
    }

    // Bring the trees up to date; hidden colliders, and those nobody asks for, leave them.
    for (size_t i = 0; i < n; ++i) {
        Collider* c = m.colliders[i];
        int bucket = m.bucketNow[i];
        if (c->proxy >= 0 && c->bucket != bucket) m.leaveTree(c);
        bool asked = bucket >= 0 && m.asked[bucket];
        bool listens = m.listening[i] != 0;
        if (!asked && !listens) continue;
        WorldShape& s = m.shapes[i];
        worldShape(*c, s);
        m.state[i] = Impl::Shaped;
        if (!asked) continue;
        c->bucket = bucket;
        b2Vec2 centre = s.aabb.GetCenter();
        if (c->proxy < 0) {
            c->proxy = m.tree(bucket).CreateProxy(s.aabb, c);
        } else {
            // Told how far it went, the tree stretches the box ahead of a moving shot, so a
            // straight flight is not re-inserted every step.
            m.tree(bucket).MoveProxy(
                c->proxy, s.aabb, b2Vec2(centre.x - c->lastCentre.x, centre.y - c->lastCentre.y));
        }
        c->lastCentre = glm::vec2(centre.x, centre.y);
    }

    m.found.clear();
    for (uint32_t i : m.listeners) {
        Collider* c = m.colliders[i];
        const ContactMask& mask = c->gameObject().contactMask();
        m.query(i, mask.trigger(), 1);
        m.query(i, c->isTrigger ? mask.trigger() : mask.collisionEnter, 0);
    }
    std::sort(m.found.begin(), m.found.end(),
              [](const Impl::Pair& x, const Impl::Pair& y) { return x.key < y.key; });

    // Enters for the pairs that began (in pair order), then a stay for every touching
    // trigger pair; only for sides with a rule. Events go out after the pairs are known, so
    // handlers may make and destroy objects.
    m.contacts.clear();
    roomFor(m.contacts, 2 * m.found.size());
    roomFor(m.touching, m.found.size());
    auto rule = [](const Collider& to, const Collider& from, Kind kind) {
        const ContactMask& mask = to.gameObject().contactMask();
        uint64_t want = kind == Kind::TriggerEnter  ? mask.triggerEnter
                        : kind == Kind::TriggerStay ? mask.triggerStay
                                                    : mask.collisionEnter;
        return (want & from.gameObject().tagBit()) != 0;
    };
    auto note = [&](const Impl::Pair& p, Kind kind) {
        if (rule(*p.a, *p.b, kind) || rule(*p.b, *p.a, kind))
            m.contacts.push_back({p.a, p.b, kind});
    };
    auto old = m.touching.begin();
    for (const Impl::Pair& p : m.found) {
        while (old != m.touching.end() && *old < p.key) ++old;
        if (old != m.touching.end() && *old == p.key) continue;
        note(p, p.trigger ? Kind::TriggerEnter : Kind::CollisionEnter);
    }
    for (const Impl::Pair& p : m.found)
        if (p.trigger) note(p, Kind::TriggerStay);
    m.touching.clear();
    for (const Impl::Pair& p : m.found) m.touching.push_back(p.key);
    ++m.steps;
    m.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    for (size_t e = 0; e < m.contacts.size(); ++e) {
        Contact c = m.contacts[e];
        auto deliver = [&](Collider& to, Collider& from) {
            if (!rule(to, from, c.kind)) return;
            GameObject& self = to.gameObject();
            GameObject& other = from.gameObject();
            // Indexed: a handler may add components to its own object.
            for (size_t k = 0; k < self.components().size(); ++k) {
                Component* comp = self.components()[k].get();
                switch (c.kind) {
                    case Kind::TriggerEnter:
                        comp->OnTriggerEnter(other);
                        break;
                    case Kind::TriggerStay:
                        comp->OnTriggerStay(other);
                        break;
                    case Kind::CollisionEnter:
                        comp->OnCollisionEnter(other);
                        break;
                }
            }
        };
        deliver(*c.a, *c.b);
        deliver(*c.b, *c.a);
    }
}

}  // namespace qm
