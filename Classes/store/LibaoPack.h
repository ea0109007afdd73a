// One free gift pack's screen: its title, six prize boxes (item icon, amount,
// name and description) and the claim button. Claiming adds every prize to
// the item file first and then tells the service; the three packs (daily,
// holiday, event) differ only in the values of the hub they show.
#pragma once

#include <array>
#include <string>

#include "ui/MenuItem.h"
#include "widgets/PopupLayer.h"

class LibaoScroll;

class LibaoPack : public PopupLayer {
public:
    static constexpr int kTouchPriority = -190;
    static constexpr int kMenuPriority = -200;

    // The hub's fields of one pack.
    struct Offer {
        bool* onOffer;
        std::array<int, 6>* items;
        std::array<int, 6>* amounts;
        std::string* packId;
        const char* title;
    };
    static Offer offer(int pack);

    static glen::Ptr<LibaoPack> create(int pack, LibaoScroll* owner);
    bool initPack(int pack, LibaoScroll* owner);
    void onEnter() override;

    // The claim button.
    void resumeCallback();

    int pack() const { return pack_; }
    glen::MenuItem* claimButton() const { return claimButton_; }

private:
    int pack_ = 0;
    LibaoScroll* owner_ = nullptr; // the pack screen is the owner's child
    glen::MenuItem* claimButton_ = nullptr;
    bool claimed_ = false;
};
