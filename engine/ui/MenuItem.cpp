#include "ui/MenuItem.h"

namespace glen {

Ptr<MenuItem> MenuItem::create(Callback callback) { return makeRef<MenuItem>(std::move(callback)); }

bool MenuItem::init(Callback callback) {
    anchor_ = {0.5f, 0.5f};
    callback_ = std::move(callback);
    return true;
}

void MenuItem::selected() { selected_ = true; }
void MenuItem::unselected() { selected_ = false; }

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove the item (or its whole screen): keep both alive until it returns.
    Ptr<MenuItem> keep(this);
    auto callback = callback_;
    callback(this);
}

} // namespace glen
