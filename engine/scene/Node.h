// The node tree. A node has a transform relative to its parent (position of
// its anchor point, scale, rotation), a content size, visibility, opacity that
// cascades to its children, a colour, a z-order with stable ordering and a tag.
// Nodes own their children. Actions and timers run only while the node is in
// the running scene; removing a node with clean-up stops them for good.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Color.h"
#include "core/Geometry.h"
#include "core/Ref.h"

namespace glen {

class Action;
class Renderer;

class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static Ptr<Node> create();
    virtual bool init() { return true; }
    ~Node() override;

    // --- Transform ---------------------------------------------------------
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }

    // (0, 0) is the bottom-left corner of the content, (1, 1) the top right.
    virtual void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s) { contentSize_ = s; }
    Size getContentSize() const { return contentSize_; }

    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise on screen.
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }
    // An extra horizontal factor for the orbit-camera turn (the picture seen
    // turning about its vertical axis), kept apart from the node's own scale.
    void setTurnScaleX(float s) { turnScaleX_ = s; }
    float getTurnScaleX() const { return turnScaleX_; }
    // Accepted for callers that set it; drawing is flat.
    void setVertexZ(float z) { vertexZ_ = z; }
    float getVertexZ() const { return vertexZ_; }

    AffineTransform nodeToParentTransform() const;
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // The content rectangle in the parent's space.
    Rect boundingBox() const;

    // --- Look -------------------------------------------------------------
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    // Own opacity multiplied by that of every ancestor that passes its opacity on.
    uint8_t displayedOpacity() const;
    // Whether children are drawn with this node's opacity (on by default; a
    // colour layer's opacity is only its fill's).
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }

    // --- Tree -------------------------------------------------------------
    // Adding a null child, the node itself or a node that already has a parent,
    // and removing a node that is not a child, are misuses (core/Log.h): the
    // call does nothing and says so.
    void addChild(Node* child);
    void addChild(Node* child, int zOrder);
    void addChild(Node* child, int zOrder, int tag);
    // The same for a child held in a Ptr (the tree takes its own share).
    template <typename N>
    void addChild(const Ptr<N>& child) {
        addChild(static_cast<Node*>(child.get()));
    }
    template <typename N>
    void addChild(const Ptr<N>& child, int zOrder) {
        addChild(static_cast<Node*>(child.get()), zOrder);
    }
    template <typename N>
    void addChild(const Ptr<N>& child, int zOrder, int tag) {
        addChild(static_cast<Node*>(child.get()), zOrder, tag);
    }
    Node* getChildByTag(int tag) const;
    const std::vector<Ptr<Node>>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    void removeFromParent(bool cleanup = true);
    void removeFromParentAndCleanup(bool cleanup) { removeFromParent(cleanup); }
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void reorderChild(Node* child, int zOrder);
    void setZOrder(int z);
    int getZOrder() const { return zOrder_; }
    // Where the node is drawn among everything under its root: one (z-order,
    // order of arrival) pair per level from the root down. Of two nodes, the one
    // with the greater rank is drawn later; a child ranks above its parent.
    std::vector<uint64_t> drawRank() const;
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    // A name for finding the node again (tests, scripts, the tree dump);
    // empty unless set. Names need not be unique: lookups take the first.
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& getName() const { return name_; }
    // The first direct child with this name.
    Node* getChildByName(std::string_view name) const;
    // A '/'-separated path of names: each one is searched depth-first, in child
    // order, among the descendants of the node the previous one found, so a
    // path names a node without spelling out the containers between. Null when
    // any name is not found; an empty path or an empty name in it is a misuse.
    Node* findByPath(std::string_view path) const;
    template <typename N>
    N* findByPath(std::string_view path) const {
        return dynamic_cast<N*>(findByPath(path));
    }
    // A free-form pointer for game code (not owned).
    void setUserData(void* p) { userData_ = p; }
    void* getUserData() const { return userData_; }

    // --- Life cycle -------------------------------------------------------
    // Called when the node (or an ancestor) joins the running scene.
    virtual void onEnter();
    // Called when the scene's entrance transition has finished.
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    // Called when the node leaves the running scene.
    virtual void onExit();
    // Stops every action and timer of this node and its children.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- Actions ----------------------------------------------------------
    // An action on a node that is not running waits until the node enters the
    // running scene. A node destroyed without ever having entered, with
    // actions waiting, is a misuse ("runAction-never-running"), and so is a
    // null action ("runAction-null").
    Action* runAction(Action* action);
    // The same for an action held in a Ptr (the manager takes its own share).
    template <typename A>
    A* runAction(const Ptr<A>& action) {
        runAction(static_cast<Action*>(action.get()));
        return action.get();
    }
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t numberOfRunningActions() const;

    // --- Timers -----------------------------------------------------------
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) {}
    // Repeating callback every `interval` seconds (0: every frame), at most once
    // a frame; `repeat` extra runs after the first, or kRepeatForever. Scheduling
    // a key that is already scheduled only changes its interval. A negative
    // interval or delay, or no callback, is a misuse ("schedule-negative-time",
    // "schedule-empty-callback").
    static constexpr unsigned kRepeatForever = 0xffffffffu;
    void schedule(const std::string& key, std::function<void(float)> fn, float interval = 0,
                  unsigned repeat = kRepeatForever, float delay = 0);
    void scheduleOnce(const std::string& key, std::function<void(float)> fn, float delay);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // Pauses and resumes this node's actions and timers (not its children's).
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // --- Drawing ----------------------------------------------------------
    // Draws the node and its children; parents come before children with a
    // non-negative z-order and after those with a negative one.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity);
    // Draws this node's own content with its world transform.
    virtual void draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) {}

    // --- Introspection ----------------------------------------------------
    // The class name without namespace, as the node tree dump shows it.
    std::string typeName() const;
    // What the node draws: a file or frame name, empty when it draws no picture.
    virtual std::string textureName() const { return {}; }
    // A label's text; empty for other nodes.
    virtual std::string text() const { return {}; }

    Node();

protected:
    void sortChildrenIfNeeded();
    void setRunningRecursive(bool running);

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0, vertexZ_ = 0, turnScaleX_ = 1;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    bool cascadeOpacity_ = true;
    Color3B color_;

    std::vector<Ptr<Node>> children_;
    Node* parent_ = nullptr;
    int zOrder_ = 0;
    uint64_t arrival_ = 0;
    bool childrenDirty_ = false;
    int tag_ = kInvalidTag;
    std::string name_;
    void* userData_ = nullptr;
    bool running_ = false;
    bool everRan_ = false;
    bool transitionFinished_ = false;

private:
    void insertChild(Node* child, int zOrder);
};

} // namespace glen
