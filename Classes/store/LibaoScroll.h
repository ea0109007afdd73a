// The gift window's content: the three free packs with their claim buttons,
// and a scrolling list of four reward cards bought with ZoBeans (the
// advanced capture card among them). It is the delegate of its list and
// tracks touches as every squad panel does.
#pragma once

#include <array>

#include "squad/ConfigBasic.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/ScrollView.h"

class LibaoScroll : public ConfigBasic {
public:
    // Card prices in ZoBeans: VIP double card, double-diamond card,
    // double-experience card, advanced capture card. The capture card's one
    // price serves its label, its check and its charge alike.
    static constexpr std::array<int, 4> price_bean_libao = {3, 1, 1, 2};
    // The capture card item and how many one card gives.
    static constexpr int kCaptureItem = 20;
    static constexpr int kCaptureCards = 5;
    static constexpr int kListPriority = -160;

    enum Pack { kDaily = 0, kHoliday = 1, kEvent = 2 };

    static glen::Ptr<LibaoScroll> create();
    void initUI() override;

    void meiriCallback();
    void jieriCallback();
    void huodongCallback();
    void goumaiCallback(glen::MenuItem* sender);

    // A claim of `pack` is done: its button is greyed out and stops reacting.
    void packClaimed(int pack);
    // Whether `pack` can be claimed now: offered, and not claimed in this launch.
    static bool packAvailable(int pack);

    void scrollViewDidScroll(glen::ScrollView*) override {}
    void scrollViewDidZoom(glen::ScrollView*) override {}
    void scrollViewDidClick(glen::ScrollView* view, glen::Node* child) override;

    glen::MenuItem* claimButton(int pack) const { return claimButtons_[pack]; }
    // Buy button of card 1..4 (tags 10, 20, 30, 40).
    glen::MenuItem* buyButton(int card) const { return buyButtons_[card - 1]; }
    glen::ScrollView* list() const { return list_; }
    // Whether the centre of `node` lies inside the list's window.
    bool shownInList(glen::Node* node) const;

private:
    // A card the player cannot pay for: the toast says so, nothing is bought.
    void refuse();
    void buildClaimButton(int pack);
    void openPack(int pack);

    std::array<glen::MenuItem*, 3> claimButtons_{};
    std::array<glen::MenuItem*, 4> buyButtons_{};
    glen::Menu* claimMenu_ = nullptr;
    glen::ScrollView* list_ = nullptr;
};
