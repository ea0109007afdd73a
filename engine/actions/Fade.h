// Opacity changes (0 transparent, 255 opaque).
#pragma once

#include <cstdint>

#include "actions/ActionInterval.h"

namespace glen {

class FadeTo : public ActionInterval {
public:
    static Ptr<FadeTo> create(double duration, uint8_t opacity);

    void startWithTarget(Node* target) override;
    void applyProgress(double progress) override;
    Ptr<Action> clone() const override;

protected:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    FadeTo(double duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
    uint8_t end_;
    uint8_t start_ = 255;
};

// Fades to fully opaque; its reverse is a fade out.
class FadeIn : public FadeTo {
public:
    static Ptr<FadeIn> create(double duration);
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    explicit FadeIn(double duration) : FadeTo(duration, 255) {}
};

// Fades to fully transparent; its reverse is a fade in.
class FadeOut : public FadeTo {
public:
    static Ptr<FadeOut> create(double duration);
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    explicit FadeOut(double duration) : FadeTo(duration, 0) {}
};

} // namespace glen
