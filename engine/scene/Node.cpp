/*
 * Keeps a tree of nodes in which a parent owns its children and a child holds only a raw pointer
 * back. Entering and leaving the running scene spreads down the tree, and each node on the way
 * resumes or pauses its timers, actions and touch handlers. Those live in the current engine's
 * services, registered under the node's address, so clean-up and the destructor have to withdraw
 * them. Adding or reordering a child only marks the list dirty; the sort waits for the next visit,
 * which then draws by z-order and passes transform and opacity down.
 */
#include "scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/EngineContext.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "input/TouchDispatcher.h"
#include "render/Renderer.h"
#include "scene/ActionRunner.h"

namespace glen {
namespace {
// One counter serves every node, so a later add or reorder has a larger number, whichever parent
// it happens under.
uint64_t nextArrival = 1;
constexpr float kPi = 3.14159265358979323846f;

Scheduler& scheduler() { return *EngineContext::current().scheduler; }
ActionRunner& actions() { return *EngineContext::current().actions; }
TouchDispatcher& touches() { return *EngineContext::current().touches; }
} // namespace

Node::Node() = default;

Node::~Node() {
    // A child may outlive its parent when someone else holds a share, so its back pointer must not
    // be left dangling.
    for (auto& c : children_) c->parent_ = nullptr;
    // A node that dies without clean-up must not leave callbacks pointing at it.
    EngineContext* engine = EngineContext::peek();
    // With no engine or scheduler there is nothing to withdraw from, and the helpers above would
    // dereference a missing service.
    if (!engine || !engine->scheduler) return;
    // Actions wait for their node to enter the running scene; a node that dies
    // without ever having entered took them nowhere.
    if (!everRan_ && engine->actions->numberOfRunningActionsInTarget(this))
        misuse("runAction-never-running", "%s ran actions but never entered the running scene", typeName().c_str());
    engine->scheduler->unscheduleAll(this);
    engine->actions->removeAllActionsFromTarget(this);
    engine->touches->removeHandlersOf(this);
}

Ptr<Node> Node::create() { return makeRef<Node>(); }

// The anchor lands exactly on the position. With size 100 x 40, anchor (0.5, 0.5), scale 2, no
// rotation and position (200, 100), the anchor is (50, 20) in points, so tx = 200 - 100 = 100 and
// ty = 100 - 40 = 60; the point (50, 20) then maps to (200, 100).
AffineTransform Node::nodeToParentTransform() const {
    // translate(position) * rotate * scale * translate(-anchor in points)
    const float rad = -rotation_ * kPi / 180.0f; // clockwise on screen, y up
    const float c = std::cos(rad), s = std::sin(rad);
    const float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    AffineTransform t;
    // The turn factor touches only the x column, so it squeezes the node along its own horizontal
    // axis, before rotation.
    t.a = c * scaleX_ * turnScaleX_;
    t.b = s * scaleX_ * turnScaleX_;
    t.c = -s * scaleY_;
    t.d = c * scaleY_;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Each ancestor multiplies from the left, so the innermost transform is applied first. The
    // root's own transform is included.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

AffineTransform Node::worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
Vec2 Node::convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

// Only the node's own content size counts; children reaching outside it do not widen the box.
Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

uint8_t Node::displayedOpacity() const {
    // The value stays within 0 to 255 after every step, so the final cast loses nothing. Two
    // levels at 128 give 128 * 128 / 255 = 64.
    unsigned o = opacity_;
    for (const Node* p = parent_; p; p = p->parent_)
        if (p->cascadeOpacity_) o = o * p->opacity_ / 255;
    return static_cast<uint8_t>(o);
}

// --- Tree -------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

void Node::addChild(Node* child, int zOrder, int tag) {
    if (!child) {
        misuse("addChild-null", "a null child for %s", typeName().c_str());
        return;
    }
    child->tag_ = tag;
    addChild(child, zOrder);
}

void Node::addChild(Node* child, int zOrder) {
    if (!child) {
        misuse("addChild-null", "a null child for %s", typeName().c_str());
        return;
    }
    if (child == this) {
        misuse("addChild-self", "%s added to itself", typeName().c_str());
        return;
    }
    if (child->parent_) {
        misuse("addChild-has-parent", "%s already has the parent %s", child->typeName().c_str(),
               child->parent_->typeName().c_str());
        return;
    }
    insertChild(child, zOrder);
    // The child is linked in before it enters, so its onEnter can already use its parent. During
    // an entrance transition it gets only onEnter here; the finishing call reaches it later
    // through the parent's own pass.
    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
}

void Node::insertChild(Node* child, int zOrder) {
    child->zOrder_ = zOrder;
    child->arrival_ = nextArrival++;
    child->parent_ = this;
    children_.emplace_back(child);
    childrenDirty_ = true;
}

// Takes the first match in the current list order. Asking for kInvalidTag finds the first child
// without a tag.
Node* Node::getChildByTag(int tag) const {
    for (auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

// An empty name matches the first child that has no name set.
Node* Node::getChildByName(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

namespace {
// Tests a child, then everything below it, before moving to the next sibling. The root itself is
// not tested.
Node* findDescendant(const Node& root, std::string_view name) {
    for (auto& c : root.getChildren()) {
        if (c->getName() == name) return c.get();
        if (Node* found = findDescendant(*c, name)) return found;
    }
    return nullptr;
}
} // namespace

// For "panel/ok", the first "panel" below this node is taken, then the first "ok" below that.
// There is no going back: if that panel has no "ok", the result is null even when a later panel
// has one.
Node* Node::findByPath(std::string_view path) const {
    const Node* at = this;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string_view name = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        // Catches an empty path, a leading or doubled slash, and a trailing one, where the
        // substring starts at the very end. Names before it are looked up first, so a failed
        // lookup returns null without reaching this.
        if (name.empty()) {
            misuse("findByPath-empty-name", "'%.*s' under %s has an empty name", int(path.size()), path.data(),
                   typeName().c_str());
            return nullptr;
        }
        at = findDescendant(*at, name);
        if (!at || slash == std::string_view::npos) return const_cast<Node*>(at);
        start = slash + 1;
    }
}

void Node::removeFromParent(bool cleanup) {
    // A node without a parent is left alone silently, whereas removeChild reports a node it does
    // not hold.
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool doCleanup) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) {
        misuse("removeChild-not-a-child", "%s is not a child of %s", child ? child->typeName().c_str() : "null",
               typeName().c_str());
        return;
    }
    Ptr<Node> keep = *it; // survive until the callbacks are done
    // The exit callbacks and clean-up run while the parent link is still set, so they can still
    // reach the parent.
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->parent_ = nullptr;
    // The callbacks may have changed the list; look the child up again.
    it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it != children_.end()) children_.erase(it);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    // The callbacks run over a detached list that keeps the children alive. A child added to this
    // node by one of them goes into the fresh list and stays.
    auto old = std::move(children_);
    children_.clear();
    for (auto& c : old) {
        if (running_) {
            c->onExitTransitionDidStart();
            c->onExit();
        }
        if (cleanup) c->cleanup();
        c->parent_ = nullptr;
    }
}

void Node::reorderChild(Node* child, int zOrder) {
    if (!child || child->parent_ != this) return;
    child->zOrder_ = zOrder;
    // A new arrival number is given even when the z-order is unchanged, which moves the child in
    // front of its siblings of equal z-order.
    child->arrival_ = nextArrival++;
    childrenDirty_ = true;
}

std::vector<uint64_t> Node::drawRank() const {
    std::vector<const Node*> line;
    // The root has no pair, so its own rank is empty. Levels are collected upwards and read back
    // in reverse, to compare from the root down.
    for (const Node* n = this; n->parent_; n = n->parent_) line.push_back(n);
    std::vector<uint64_t> rank;
    rank.reserve(line.size() * 2);
    // The shift keeps order across the sign: z -1 becomes 4294967295 and z 0 becomes 4294967296.
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        // The z-order shifted into unsigned order: negative z comes first.
        rank.push_back(static_cast<uint64_t>(static_cast<int64_t>((*it)->zOrder_) + (int64_t{1} << 32)));
        rank.push_back((*it)->arrival_);
    }
    return rank;
}

void Node::setZOrder(int z) {
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        // Kept for later: addChild without a z-order uses this stored value.
        zOrder_ = z;
    }
}

void Node::sortChildrenIfNeeded() {
    if (!childrenDirty_) return;
    // Arrival has to be compared explicitly, because after a reorder the child still sits at its
    // old place in the list.
    std::stable_sort(children_.begin(), children_.end(), [](const Ptr<Node>& l, const Ptr<Node>& r) {
        return l->zOrder_ != r->zOrder_ ? l->zOrder_ < r->zOrder_ : l->arrival_ < r->arrival_;
    });
    childrenDirty_ = false;
}

// --- Life cycle ---------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so a child added by a callback is entered by addChild itself.
    // It is missing from the copy below, and so does not enter twice.
    running_ = true;
    everRan_ = true;
    scheduler().resumeTarget(this);
    actions().resumeTarget(this);
    touches().setHandlersActive(this, true);
    // Callbacks may change the list, so the walk uses a copy, and the parent check skips children
    // removed meanwhile.
    auto copy = children_;
    for (auto& c : copy)
        if (c->parent_ == this) c->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    transitionFinished_ = true;
    auto copy = children_;
    for (auto& c : copy)
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    auto copy = children_;
    for (auto& c : copy)
        if (c->parent_ == this) c->onExitTransitionDidStart();
}

void Node::onExit() {
    running_ = false;
    transitionFinished_ = false;
    // Timers, actions and handlers are paused, not dropped, so a node removed without clean-up
    // carries on when it enters again.
    scheduler().pauseTarget(this);
    actions().pauseTarget(this);
    touches().setHandlersActive(this, false);
    auto copy = children_;
    for (auto& c : copy)
        if (c->parent_ == this) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    touches().removeHandlersOf(this);
    auto copy = children_;
    // No parent check here, unlike the enter and exit walks: a child detached during the loop is
    // still cleaned up.
    for (auto& c : copy) c->cleanup();
}

// --- Actions ----------------------------------------------------------------

Action* Node::runAction(Action* action) {
    // The last argument starts the action paused while the node is outside the running scene;
    // onEnter resumes it.
    actions().addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() { actions().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { actions().removeAction(action); }
void Node::stopActionByTag(int tag) { actions().removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return actions().getActionByTag(tag, this); }
size_t Node::numberOfRunningActions() const { return actions().numberOfRunningActionsInTarget(this); }

// --- Timers -----------------------------------------------------------------

void Node::scheduleUpdate() {
    // The callback captures a raw pointer to the node, which holds only because the destructor
    // unschedules everything under this target.
    scheduler().scheduleUpdate(
        this, [this](float dt) { update(dt); }, !running_);
}
void Node::unscheduleUpdate() { scheduler().unscheduleUpdate(this); }

void Node::schedule(const std::string& key, std::function<void(float)> fn, float interval, unsigned repeat,
                    float delay) {
    scheduler().schedule(this, key, std::move(fn), interval, repeat, delay, !running_);
}

void Node::scheduleOnce(const std::string& key, std::function<void(float)> fn, float delay) {
    // Interval 0 with 0 extra runs means a single call once the delay has passed.
    scheduler().schedule(this, key, std::move(fn), 0, 0, delay, !running_);
}

void Node::unschedule(const std::string& key) { scheduler().unschedule(this, key); }
void Node::unscheduleAllCallbacks() { scheduler().unscheduleAll(this); }
bool Node::isScheduled(const std::string& key) const { return scheduler().isScheduled(this, key); }

// Such a pause does not survive re-entering the scene, since onEnter resumes both. Touch handlers
// are not affected.
void Node::pauseSchedulerAndActions() {
    scheduler().pauseTarget(this);
    actions().pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    scheduler().resumeTarget(this);
    actions().resumeTarget(this);
}

// --- Drawing ----------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    // A hidden node hides its whole subtree, and its pending sort waits until it is visited while
    // visible.
    if (!visible_) return;
    sortChildrenIfNeeded();
    const AffineTransform toWorld = parentToWorld * nodeToParentTransform();
    const uint8_t opacity = static_cast<uint8_t>(unsigned(opacity_) * parentOpacity / 255);
    // With cascading off, a node at 128 under a parent at 255 draws itself at 128 while its
    // children still receive 255.
    const uint8_t passed = cascadeOpacity_ ? opacity : parentOpacity;
    // The index carries over between the loops: negative z-orders are drawn first, then this node,
    // then the rest. This relies on the sort above.
    size_t i = 0;
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i) children_[i]->visit(renderer, toWorld, passed);
    draw(renderer, toWorld, opacity);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, toWorld, passed);
}

std::string Node::typeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence the free deleter. If it fails, the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Cuts after the last "::", so "glen::ColorLayer" becomes "ColorLayer".
    auto colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

} // namespace glen
