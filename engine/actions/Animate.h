// Plays an animation on a sprite: frame i shows from i * delay until
// (i + 1) * delay, and the last frame stays once the action ends. On a node
// that is not a sprite it only takes time.
#pragma once

#include "actions/ActionInterval.h"
#include "render/Animation.h"

namespace glen {

class Sprite;

class Animate : public ActionInterval {
public:
    // None without an animation. An animation without frames takes no time
    // and shows nothing, so a sequence built around it still runs.
    static Ptr<Animate> create(Ptr<Animation> animation);

    void startWithTarget(Node* target) override;
    void applyProgress(double progress) override;
    void stop() override;
    Ptr<Action> clone() const override { return create(animation_); }
    // The frames in reverse order.
    Ptr<Action> reverse() const override;

    Animation* animation() const { return animation_.get(); }

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    explicit Animate(Ptr<Animation> animation)
        : ActionInterval(animation->duration()), animation_(std::move(animation)) {}
    Ptr<Animation> animation_;
    Sprite* sprite_ = nullptr;
    long shown_ = -1;
};

} // namespace glen
