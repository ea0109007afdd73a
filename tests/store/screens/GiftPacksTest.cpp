#include "support/StoreFixture.h"

#include "store/ShopLayer.h"

#include <cstdlib>
#include <functional>
#include <optional>

#include "data/ClaimedPacks.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "online/PrizeClaims.h"
#include "online/ServiceOperations.h"
#include "online/ServiceSettings.h"
#include "store/LibaoLayer.h"
#include "store/LibaoPack.h"
#include "store/LibaoScroll.h"
#include "widgets/ScreenHelpers.h"

namespace {

GameData* data() { return GameData::shareGameData(); }

// A GetBulletin answer whose result element holds `result`.
std::string packAnswer(const std::string& result) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GetBulletinResponse>"
           "<GetBulletinResult>" +
           result + "</GetBulletinResult></GetBulletinResponse></soap:Body></soap:Envelope>";
}

class GiftPacksTest : public StoreFixture {
protected:
    // The map clears the offers when it is entered and its entry answers set
    // them: `offers` stands in for those answers.
    LibaoScroll* openFromMap() {
        LevelScene* map = openMap();
        if (offers) offers();
        tapNode(buttonShowing(map, "level_libao.png"));
        frames(1);
        LibaoLayer* window = find<LibaoLayer>(map);
        if (!window) return nullptr;
        wait(0.6);
        return window->scroll();
    }
    static std::string face(glen::MenuItem* button) {
        glen::Sprite* f = screens::buttonFace(button);
        return f ? f->textureName() : "";
    }
    // Signed in, with the service out of reach: reports of claims fail.
    void signInWithServiceDown() {
        profileStore().setString(profile::userID, "41");
        profileStore().setString(profile::userToken, std::string(64, 'a'));
        const char* saved = std::getenv(ServiceSettings::kEndpointVariable);
        savedEndpoint_ = saved ? std::optional<std::string>(saved) : std::nullopt;
        setenv(ServiceSettings::kEndpointVariable, "http://127.0.0.1:9/Service/TrailmarkService?wsdl", 1);
    }
    void TearDown() override {
        if (savedEndpoint_)
            setenv(ServiceSettings::kEndpointVariable, savedEndpoint_->c_str(), 1);
        else
            unsetenv(ServiceSettings::kEndpointVariable);
        StoreFixture::TearDown();
    }
    // Opens a pack's screen from the window and taps its claim button.
    void claim(LibaoScroll* scroll, int pack) {
        tapNode(scroll->claimButton(pack));
        wait(0.6);
        LibaoPack* screen = find<LibaoPack>(scroll);
        ASSERT_NE(screen, nullptr);
        tapNode(screen->claimButton());
    }
    std::optional<std::string> savedEndpoint_;
    // Opens the gift window from the map and claims the daily pack on its screen.
    LibaoScroll* claimDailyFromMap() {
        LibaoScroll* scroll = openFromMap();
        if (scroll) claim(scroll, LibaoScroll::kDaily);
        return scroll;
    }
    std::function<void()> offers;
    // Offers a daily pack of items 2 x3 and 5 x1 under a pack id of its own.
    static void offerDaily(const std::string& pid) {
        data()->g_meiriLibao = true;
        data()->pid_meiri = pid;
        data()->g_meiriItem = {2, 5, 0, 0, 0, 0};
        data()->g_meiriNum = {3, 1, 0, 0, 0, 0};
    }
};

struct CardBuy {
    int card, beans;
    bool sold;
    int beansAfter, coin, exp, captureCards; // capture cards start at their file value
};
// GoogleTest finds this by overload and prints a failing row as words instead of raw bytes.
void PrintTo(const CardBuy& c, std::ostream* os) { *os << c.beans << " beans, card " << c.card; }

// The fixture is a test class already, so only the parameter interface is added, not
// TestWithParam, which would bring in a second test base.
class GiftCards : public GiftPacksTest, public ::testing::WithParamInterface<CardBuy> {};

TEST_P(GiftCards, SellOnlyToMoreThanThePrice) {
    const CardBuy c = GetParam();
    profileStore().setInt(profile::MYZOBEAN, c.beans);
    const int capture = itemAmount(LibaoScroll::kCaptureItem);
    LibaoScroll* scroll = openFromMap();
    ASSERT_NE(scroll, nullptr);
    // The card scrolled into the list's window, then its button tapped.
    glen::ScrollView* list = scroll->list();
    list->setContentOffset(c.card <= 2 ? list->maxContainerOffset() : list->minContainerOffset());
    frames(1);
    ASSERT_TRUE(scroll->shownInList(scroll->buyButton(c.card)));
    tapNode(scroll->buyButton(c.card));
    EXPECT_EQ(profileStore().getInt(profile::MYZOBEAN), c.beansAfter);
    EXPECT_EQ(profileStore().getInt(profile::DOUBLECOIN), c.coin);
    EXPECT_EQ(profileStore().getInt(profile::DOUBLEEXP), c.exp);
    EXPECT_EQ(itemAmount(LibaoScroll::kCaptureItem), capture + c.captureCards);
    // A refusal says why, on the gift window.
    LibaoLayer* window = find<LibaoLayer>(map_.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(countText(window, ShopLayer::kNotEnoughZobeans), c.sold ? 0 : 1);
}

// Each card has a refused row and a sold row. Card 3 costs 3: 3 ZoBeans stay 3, while 4 become 1
// and set both double counters to 90. Card 4 costs 2: 3 become 1 and five capture cards are added.
INSTANTIATE_TEST_SUITE_P(Cards, GiftCards,
                         ::testing::Values(CardBuy{1, 1, false, 1, 0, 0, 0}, CardBuy{1, 2, true, 1, 0, 30, 0},
                                           CardBuy{2, 1, false, 1, 0, 0, 0}, CardBuy{2, 5, true, 4, 30, 0, 0},
                                           CardBuy{3, 3, false, 3, 0, 0, 0}, CardBuy{3, 4, true, 1, 90, 90, 0},
                                           CardBuy{4, 2, false, 2, 0, 0, 0}, CardBuy{4, 3, true, 1, 0, 0, 5}));

TEST_F(GiftPacksTest, TheCaptureCardShowsTheOnePriceItIsSoldFor) {
    LibaoScroll* scroll = openFromMap();
    ASSERT_NE(scroll, nullptr);
    // Indexed by card - 1. Exactly one label with this text may stand on the button, so a second
    // copy of the price fails too.
    const char* expected[4] = {"X1", "X1", "X3", "X2"};
    for (int card = 1; card <= 4; ++card) {
        ASSERT_NE(scroll->buyButton(card), nullptr);
        EXPECT_EQ(scroll->buyButton(card)->getTag(), 10 * card);
        EXPECT_EQ(countText(scroll->buyButton(card), expected[card - 1]), 1) << card;
    }
    // The card list opens at its top, where card 4 stands.
    EXPECT_EQ(scroll->list()->getContentOffset().y, scroll->list()->minContainerOffset().y);
}

TEST_F(GiftPacksTest, TheListDragsAndACardOutOfItsWindowSellsNothing) {
    // Ten ZoBeans are more than any card needs, so a refusal further down cannot come from the
    // balance.
    profileStore().setInt(profile::MYZOBEAN, 10);
    LibaoScroll* scroll = openFromMap();
    ASSERT_NE(scroll, nullptr);
    glen::ScrollView* list = scroll->list();
    const float top = list->getContentOffset().y;
    // Card 4's button is in the window at the top and goes out of it at the bottom.
    glen::MenuItem* capture = scroll->buyButton(4);
    EXPECT_TRUE(scroll->shownInList(capture));
    const glen::Vec2 from = list->convertToWorldSpace({280, 100});
    host().touchDown(from);
    // Ten moves of 20 units, a frame apart, make a drag of 200 that ends where the finger is
    // lifted.
    for (int i = 1; i <= 10; ++i) {
        frames(1);
        host().touchMove({from.x, from.y + 20.0f * float(i)});
    }
    frames(1);
    host().touchUp({from.x, from.y + 200});
    wait(1);
    EXPECT_GT(list->getContentOffset().y, top);
    EXPECT_FALSE(scroll->shownInList(capture));
    // Called directly, past the tap handling, to show that the callback itself refuses a button
    // outside the window.
    scroll->goumaiCallback(capture);
    EXPECT_EQ(profileStore().getInt(profile::MYZOBEAN), 10);
}

TEST_F(GiftPacksTest, NoPackOnOfferGreysEveryClaimButton) {
    // Set before the map opens, so the check after opening shows that the flag was cleared on the
    // way.
    data()->g_showBulletin = true;
    LibaoScroll* scroll = openFromMap();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(data()->g_showBulletin); // this launch's bulletin is dropped
    for (int pack = 0; pack < 3; ++pack) {
        EXPECT_EQ(face(scroll->claimButton(pack)), "libao_lingqu_d.png");
        EXPECT_FALSE(scroll->claimButton(pack)->isEnabled());
        // Tapping the grey button must not open a pack screen, which the search after the loop
        // confirms.
        tapNode(scroll->claimButton(pack));
    }
    EXPECT_EQ(find<LibaoPack>(scroll), nullptr);
}

TEST_F(GiftPacksTest, ClaimingAddsThePrizesAndPutsTheLastGlowOut) {
    signInWithServiceDown();
    offers = [] {
        offerDaily("daily-claim-1");
        data()->g_huodongLibao = true;
        data()->pid_huodong = "event-claim-1";
        data()->g_huodongItem = {7, 0, 0, 0, 0, 0};
        data()->g_huodongNum = {2, 0, 0, 0, 0, 0};
    };
    const int item2 = itemAmount(2), item5 = itemAmount(5), item7 = itemAmount(7), item0 = itemAmount(0);
    LibaoScroll* scroll = openFromMap();
    ASSERT_NE(scroll, nullptr);
    map_->getGiftGlow()->setVisible(true); // as the map's entry answers left it
    EXPECT_EQ(face(scroll->claimButton(LibaoScroll::kDaily)), "libao_lingqu.png");
    EXPECT_EQ(face(scroll->claimButton(LibaoScroll::kHoliday)), "libao_lingqu_d.png");

    tapNode(scroll->claimButton(LibaoScroll::kDaily));
    wait(0.6);
    LibaoPack* pack = find<LibaoPack>(scroll);
    ASSERT_NE(pack, nullptr);
    // Six boxes: two with amounts, four empty ones without.
    EXPECT_EQ(countText(pack, "X3"), 1);
    EXPECT_EQ(countText(pack, "X1"), 1);
    EXPECT_EQ(countText(pack, "PS:礼品领取后，请查看背包"), 1);
    int hiddenZero = 0;
    std::function<void(glen::Node*)> walk = [&](glen::Node* n) {
        for (auto& c : n->getChildren()) {
            if (auto* l = dynamic_cast<glen::LabelTTF*>(c.get()); l && l->getString() == "X0" && !l->isVisible())
                ++hiddenZero;
            walk(c.get());
        }
    };
    walk(pack);
    EXPECT_EQ(hiddenZero, 4);

    tapNode(pack->claimButton());
    EXPECT_EQ(itemAmount(2), item2 + 3);
    EXPECT_EQ(itemAmount(5), item5 + 1);
    EXPECT_EQ(itemAmount(0), item0);
    EXPECT_FALSE(data()->g_meiriLibao);
    wait(0.3);
    EXPECT_EQ(find<LibaoPack>(scroll), nullptr);
    EXPECT_EQ(face(scroll->claimButton(LibaoScroll::kDaily)), "libao_lingqu_d.png");
    EXPECT_FALSE(scroll->claimButton(LibaoScroll::kDaily)->isEnabled());
    EXPECT_TRUE(map_->getGiftGlow()->isVisible()); // the event pack is still there

    claim(scroll, LibaoScroll::kEvent);
    EXPECT_EQ(itemAmount(7), item7 + 2);
    EXPECT_FALSE(map_->getGiftGlow()->isVisible());
}

// The offer as the service's answer brings it: prizes of items the bag does
// not have, or of amounts below 1, are refused when the answer is read, so a
// claim adds no record and takes nothing away.
TEST_F(GiftPacksTest, ClaimingAnOfferWithPrizesOutsideTheBagAddsOnlyTheGoodOnes) {
    signInWithServiceDown();
    offers = [] {
        ASSERT_TRUE(ServiceOperations::applyGiftPack(
            packAnswer("{\"pid\":\"daily-odd\",\"prize\":[[\"999\",\"5\"],[\"-3\",\"2\"],"
                       "[\"20\",\"-298\"],[\"2\",\"4\"],[\"0\",\"9\"]]}"),
            BulletinKind::DailyPack));
    };
    const int item2 = itemAmount(2), item20 = itemAmount(20);
    ASSERT_NE(claimDailyFromMap(), nullptr);
    EXPECT_EQ(itemAmount(2), item2 + 4);
    EXPECT_EQ(itemAmount(20), item20);
    const std::string items = RecordFiles::writablePath(RecordFiles::kItemFile);
    EXPECT_TRUE(RecordFiles::readValue(items, "item999").empty());
    EXPECT_TRUE(RecordFiles::readValue(items, "item-3").empty());
}

TEST_F(GiftPacksTest, APackIdIsClaimedOnceALaunchAndAFailedReportKeepsTheItems) {
    signInWithServiceDown();
    offers = [] { offerDaily("daily-once-1"); };
    const int item2 = itemAmount(2);
    LibaoScroll* scroll = claimDailyFromMap();
    ASSERT_NE(scroll, nullptr);
    wait(2); // the report's answer (a refused connection) has come back
    EXPECT_EQ(itemAmount(2), item2 + 3);
    EXPECT_TRUE(ClaimedPacks::claimedThisLaunch("daily-once-1"));
    // Saved with the items, until the service has recorded it.
    EXPECT_TRUE(PrizeClaims::pending(static_cast<int>(BulletinKind::DailyPack), "daily-once-1"));

    // The service offers the same pack again (it never heard of the claim):
    // in this launch the client neither claims nor reports it a second time.
    offerDaily("daily-once-1");
    EXPECT_FALSE(LibaoScroll::packAvailable(LibaoScroll::kDaily));
    find<LibaoLayer>(map_.get())->resumeCallback();
    wait(0.5);
    LibaoScroll* again = nullptr;
    tapNode(buttonShowing(map_.get(), "level_libao.png"));
    wait(0.6);
    ASSERT_NE(find<LibaoLayer>(map_.get()), nullptr);
    again = find<LibaoLayer>(map_.get())->scroll();
    EXPECT_FALSE(data()->g_meiriLibao);
    EXPECT_FALSE(again->claimButton(LibaoScroll::kDaily)->isEnabled());
    tapNode(again->claimButton(LibaoScroll::kDaily));
    wait(0.6);
    EXPECT_EQ(find<LibaoPack>(again), nullptr);
    EXPECT_EQ(itemAmount(2), item2 + 3);
}

TEST_F(GiftPacksTest, SignedOutNothingIsClaimed) {
    offers = [] { offerDaily("daily-out-1"); };
    const int item2 = itemAmount(2);
    LibaoScroll* scroll = openFromMap();
    ASSERT_NE(scroll, nullptr);
    claim(scroll, LibaoScroll::kDaily);
    wait(0.3);
    EXPECT_EQ(find<LibaoPack>(scroll), nullptr);
    EXPECT_EQ(itemAmount(2), item2);
    EXPECT_TRUE(PrizeClaims::all().empty());
}

TEST_F(GiftPacksTest, BackClosesTheWindowWithThePackScreenOnIt) {
    offers = [] { offerDaily("daily-back-1"); };
    LibaoScroll* scroll = openFromMap();
    ASSERT_NE(scroll, nullptr);
    tapNode(scroll->claimButton(LibaoScroll::kDaily));
    wait(0.6);
    ASSERT_NE(find<LibaoPack>(scroll), nullptr);
    // One press closes the whole window together with the pack screen on top, and the offer stays
    // open for a later claim.
    back();
    wait(0.3);
    EXPECT_EQ(find<LibaoLayer>(map_.get()), nullptr);
    EXPECT_TRUE(data()->g_meiriLibao); // nothing claimed
    EXPECT_TRUE(data()->g_noPopup);
    EXPECT_TRUE(map_->isKeypadEnabled());
}

} // namespace
