// The client on the wire, against a scripted service: what is posted, and how
// faults, refused connections, time-outs and odd answers are handled.
#include "support/ScriptedService.h"
#include "support/OnlineFixture.h"

#include "online/AccountDownload.h"
#include "online/HttpUtils.h"
#include "online/MapEntrySync.h"
#include "online/PrizeClaims.h"
#include "online/ScoreUpload.h"
#include "online/ServiceOperations.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "core/CompletionQueue.h"
#include "net/HttpClient.h"
#include "storage/KeyValueStore.h"

#include <algorithm>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }
// Differs from an ordinary word or number in the log, so finding any line that holds it means the
// token was written out.
const std::string kToken = "feedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedface";

// A completion target that notes when it goes away.
struct Target : glen::Ref {
    // The flag belongs to the test and must outlive the target, since the destructor writes
    // through this pointer.
    explicit Target(bool* gone) : gone_(gone) {}
    ~Target() override { *gone_ = true; }
    bool* gone_;
};

// What one completion saw, copied out of the response so that a test can look at it after the
// response is gone.
struct Seen {
    bool called = false, succeeded = false;
    // Starts at -1 because 0 is a real outcome: it is what a refused connection reports.
    long status = -1;
    std::string body, error;
};

// Makes a completion that copies its answer into seen. It holds a reference, so seen must still
// exist when the answers are delivered. The handler name ends up in the banner line of the log.
HttpUtils::Completion recordInto(Seen& seen, const char* handler = "onTestCallback") {
    return [&seen, handler](glen::HttpClient*, glen::HttpResponse* response) {
        seen.called = true;
        // Besides judging the answer, this call writes the log lines that the tests look for,
        // under the given handler name.
        seen.succeeded = HttpUtils::answerSucceeded(handler, response);
        seen.status = response->responseCode();
        seen.body = HttpUtils::responseText(response);
        seen.error = response->errorBuffer();
    };
}
} // namespace

// Runs the real client against a service on this machine. A test scripts an answer for each
// method, sends its requests, then calls deliverAll() to run the completions, and only after that
// looks at the results.
class ScriptedClient : public OnlineFixture {
protected:
    void SetUp() override {
        // The base fixture prepares its state first; the endpoint is then pointed at the port of
        // the scripted service, so requests go there from the first one on.
        OnlineFixture::SetUp();
        useEndpoint(service.port());
    }
    void signIn() {
        store().setString(profile::userID, "42");
        store().setString(profile::userToken, kToken);
    }
    // Constructed with the fixture object, before SetUp() runs, so its port is known by the time
    // it is needed there.
    ScriptedService service;
};

TEST_F(ScriptedClient, PostsTheEnvelopeAndTwoHeaderLinesToTheEndpointWithItsQuery) {
    service.script("login", {200, ScriptedService::answer("login", "{\"status\":0}")});
    Seen seen;
    HttpUtils::getInstance()->sendHttpRequest("login", ServiceOperations::loginBody("a@b.cn", "pw"), nullptr,
                                              recordInto(seen));
    deliverAll();
    auto received = service.received();
    // Stops the test if the request did not arrive, because the lines below index into the list.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].query, "wsdl");
    EXPECT_EQ(received[0].body, HttpUtils::buildEnvelope("login", "<email>a@b.cn</email><password>pw</password>"));
    EXPECT_EQ(received[0].soapAction, "http://trailmark.marbleglen.local/login");
    EXPECT_EQ(received[0].contentType, "text/xml; charset=utf-8");
    ASSERT_TRUE(seen.called);
    // True although the service answered with status 0. This flag covers only the exchange itself;
    // whether the login was accepted is for the reader of the answer to decide.
    EXPECT_TRUE(seen.succeeded);
    // The rule's log lines, in order.
    const int banner = logIndex("----------------------------onTestCallback---------------------------------");
    // The banner has to be found before its index is used to reach the three lines that follow it.
    ASSERT_GE(banner, 0);
    EXPECT_EQ(logLines()[banner + 1], "login completed");
    EXPECT_EQ(logLines()[banner + 2], "HTTP Status Code: 200, tag = login");
    EXPECT_EQ(logLines()[banner + 3], "response code: 200");
    // In the body the password is followed directly by its closing tag, so a logged body would
    // contain this piece of text.
    EXPECT_TRUE(linesHolding("pw<").empty());
}

// Three kinds of failure in one round: an error status with a body, an answer that never comes and
// a port where nobody listens. Each must still run its completion, or a caller would wait forever.
TEST_F(ScriptedClient, FaultRefusedConnectionAndTimeOutAreFailedAnswers) {
    service.script("GetTop", {500, ScriptedService::fault("no such account")});
    service.stall("GetDraw");
    // Short limits, so the stalled request is given up quickly and the test does not hang on it.
    glen::HttpClient::instance().setTimeouts(2s, 300ms);
    Seen fault, stalled, refused;
    HttpUtils::getInstance()->sendHttpRequest("GetTop", ServiceOperations::getTopBody("myscore"), nullptr,
                                              recordInto(fault));
    HttpUtils::getInstance()->sendHttpRequest("GetDraw", "", nullptr, recordInto(stalled));
    // The endpoint is changed after two requests have been sent and affects only the third. The
    // address is therefore taken when a request is made, not when it goes out.
    useEndpoint(closedLoopbackPort());
    HttpUtils::getInstance()->sendHttpRequest("GetDraw", "", nullptr, recordInto(refused));
    deliverAll();

    ASSERT_TRUE(fault.called && stalled.called && refused.called);
    EXPECT_FALSE(fault.succeeded); // a 500 with a fault body is failed, not parsed
    EXPECT_EQ(fault.status, 500);
    EXPECT_FALSE(stalled.succeeded);
    EXPECT_FALSE(stalled.error.empty());
    EXPECT_FALSE(refused.succeeded);
    // No HTTP answer was received, so there is no status code. The 0 was set by the completion, as
    // Seen starts at -1.
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_TRUE(logged("HTTP Status Code: 500, tag = GetTop"));
    // One line for each failed request, neither missing nor doubled.
    EXPECT_EQ(std::count(logLines().begin(), logLines().end(), "response failed"), 3);
    EXPECT_TRUE(logged("error buffer: " + refused.error));
}

TEST_F(ScriptedClient, TargetStaysAliveUntilItsAnswerIsDelivered) {
    service.script("GetDraw", {200, ScriptedService::answer("GetDraw", "{}")});
    bool gone = false;
    Seen seen;
    {
        // The test's own reference ends with this block. From then on the pending request is the
        // only thing that keeps the target alive.
        auto target = glen::makePtr<Target>(&gone);
        HttpUtils::getInstance()->sendHttpRequest("GetDraw", "", target.get(), recordInto(seen));
    }
    EXPECT_FALSE(gone);
    deliverAll();
    EXPECT_TRUE(seen.called);
    // The reference is let go once the completion has run, so a target does not outlive its
    // answer.
    EXPECT_TRUE(gone);
}

TEST_F(ScriptedClient, AnswerWithoutCompletionIsDroppedUnseen) {
    service.script("ReceivePrizes", {200, ScriptedService::answer("ReceivePrizes", "{\"status\":1}")});
    // An empty completion is allowed: the request is still posted, but its answer is neither
    // judged nor logged.
    HttpUtils::getInstance()->sendHttpRequest("ReceivePrizes", "<id>1</id>", nullptr, HttpUtils::Completion());
    deliverAll();
    EXPECT_EQ(service.received().size(), 1u);
    EXPECT_FALSE(logged("ReceivePrizes completed"));
}

// Follows one download from start to finish while its screen closes. The finish callback runs
// once, after the third answer, and the values and files are in place by the end.
TEST_F(ScriptedClient, AccountDownloadFinishesWhenAllThreeAnswered) {
    signIn();
    const std::string pets = recordFileText("pet", 2);
    service.script(
        "GetUserInfo",
        {200, ScriptedService::answer("GetUserInfo", ScriptedService::userInfo("\"PETNUM\":1,\"MYDIAMOND\":10"))});
    service.script("GetBackpack", {200, ScriptedService::answer("GetBackpack", "")}); // none stored: the original
    service.script("GetAllPetData", {200, ScriptedService::answer("GetAllPetData", pets)});
    // Three local items. The account has none stored, so at the end this file holds the one-item
    // original and not the items of whoever used the device before.
    writeFile(writableFile(RecordFiles::kItemFile), recordFileText("item", 3));
    store().setInt(profile::PETTYPE, 4); // a pet of the device's own, beyond the account's
    int finished = 0;
    bool outcome = false, screenGone = false, screenAliveAtFinish = false;
    glen::Ptr<AccountDownload> download;
    {
        // The screen is closed while the download is in flight.
        auto screen = glen::makePtr<Target>(&screenGone);
        // The callback captures the locals of this test by reference, so they are declared outside
        // the block and are still there when deliverAll() runs it.
        download = AccountDownload::create(screen.get(), {.markReturningPlayer = true}, [&](bool ok) {
            ++finished;
            outcome = ok;
            // Read inside the callback, because the screen is released soon afterwards. A callback
            // that uses the screen depends on it being alive at this moment.
            screenAliveAtFinish = !screenGone;
        });
        ASSERT_TRUE(download->start());
    }
    EXPECT_FALSE(screenGone);
    EXPECT_TRUE(bridge().dialogShowing());
    EXPECT_EQ(bridge().calls()[0].text, "读取用户数据....");
    deliverAll();

    EXPECT_TRUE(screenAliveAtFinish);
    // The test still holds the download itself at this point, so a finished download must have let
    // go of its screen.
    EXPECT_TRUE(screenGone);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(outcome);
    EXPECT_FALSE(bridge().dialogShowing());
    EXPECT_EQ(toasts(), std::vector<std::string>{"登陆成功"});
    EXPECT_EQ(store().getInt(profile::PETNUM, 0), 1);
    // The chosen pet goes back to 0, as the 4 set above lies beyond what an account with a PETNUM
    // of 1 has.
    EXPECT_EQ(store().getInt(profile::PETTYPE, -1), 0);
    EXPECT_TRUE(store().getBool(profile::oldUser, false));
    EXPECT_EQ(slurp(writableFile(RecordFiles::kPetFile)), pets);
    // An empty result alone leaves a file as it is; it is the completed account download that puts
    // the original in its place.
    EXPECT_EQ(slurp(writableFile(RecordFiles::kItemFile)), recordFileText("item", 1));
    EXPECT_TRUE(logged("onGetItemDataCallback = NULL"));
    // Each of the requests has to name the account and prove it with the token, while the token
    // stays out of the log.
    for (const auto& r : service.received())
        EXPECT_NE(r.body.find("<id>42</id><token>" + kToken + "</token>"), std::string::npos);
    EXPECT_TRUE(linesHolding(kToken).empty());
}

TEST_F(ScriptedClient, AccountPanelDownloadHidesTheDialogAsEachFileArrives) {
    signIn();
    service.script("GetUserInfo", {200, ScriptedService::answer("GetUserInfo", ScriptedService::userInfo())});
    service.script("GetBackpack", {200, ScriptedService::answer("GetBackpack", "")});
    service.script("GetAllPetData", {200, ScriptedService::answer("GetAllPetData", "")});
    bool succeeded = false;
    // With no target there is nothing to keep alive. The option set here is the one that makes
    // each file answer hide the dialog.
    auto download =
        AccountDownload::create(nullptr, {.hideDialogOnFileAnswers = true}, [&](bool ok) { succeeded = ok; });
    ASSERT_TRUE(download->start());
    deliverAll();
    // Answers are delivered in request order: the user info (no hiding), then
    // each file answer hides the dialog, and the last one completes the set.
    std::vector<std::string> dialogCalls;
    // Leaves out the messages on screen, which go through the same bridge, so only the calls about
    // the dialog remain.
    for (const auto& call : bridge().calls())
        if (call.method != "makeTextFun") dialogCalls.push_back(call.method);
    // Three hides for one show: one for each of the two files and one when the set is complete.
    // Hiding a dialog that is already hidden must therefore do no harm.
    EXPECT_EQ(dialogCalls, (std::vector<std::string>{"showDialog", "hideDialog", "hideDialog", "hideDialog"}));
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(ServiceOperations::signedIn());
}

TEST_F(ScriptedClient, AccountDownloadFinishesOnWhicheverAnswerCompletesTheSet) {
    // On one connection answers come in request order; with one each, the
    // service may answer in any order.
    glen::HttpClient::instance().setConnectionsPerHost(3);
    signIn();
    // Both files are scripted with real content, so the checks at the end show that each answer
    // went to its own file although they arrived out of order.
    const std::string pets = recordFileText("pet", 2), items = recordFileText("item", 2);
    service.script("GetUserInfo",
                   {200, ScriptedService::answer("GetUserInfo", ScriptedService::userInfo("\"HEROLV\":2"))});
    service.script("GetBackpack", {200, ScriptedService::answer("GetBackpack", items)});
    service.script("GetAllPetData", {200, ScriptedService::answer("GetAllPetData", pets)});
    // Held answers wait in the service until they are released, which lets the test choose the
    // order of arrival. The pets are not held and come first.
    service.hold("GetUserInfo");
    service.hold("GetBackpack");
    std::vector<bool> outcomes;
    auto download = AccountDownload::create(nullptr, {.markReturningPlayer = true, .hideDialogOnFileAnswers = true},
                                            [&](bool ok) { outcomes.push_back(ok); });
    ASSERT_TRUE(download->start());
    // Delivers what has arrived until `done` holds, as the frames of the game do.
    auto deliverUntil = [](const std::function<bool()>& done) {
        // Gives up after 2000 rounds of 5 ms, about ten seconds, so an answer that never arrives
        // fails the test and does not hang it.
        for (int i = 0; i < 2000 && !done(); ++i) {
            glen::CompletionQueue::instance().deliverReady();
            std::this_thread::sleep_for(5ms);
        }
        // Asked once more, because the last delivery may have met the condition just as the rounds
        // ran out.
        return done();
    };

    // Pets first, then items, the user info last.
    ASSERT_TRUE(deliverUntil([&] { return download->petsDone(); }));
    EXPECT_FALSE(download->itemsDone() || download->userInfoDone());
    service.release("GetBackpack");
    ASSERT_TRUE(deliverUntil([&] { return download->itemsDone(); }));
    // Two of three answers are in. Neither the callback nor a message may come before the set is
    // complete.
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(toasts().empty());
    service.release("GetUserInfo");
    ASSERT_TRUE(deliverUntil([&] { return !outcomes.empty(); }));

    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(toasts(), std::vector<std::string>{"登陆成功"});
    EXPECT_FALSE(bridge().dialogShowing());
    EXPECT_EQ(slurp(writableFile(RecordFiles::kPetFile)), pets);
    EXPECT_EQ(slurp(writableFile(RecordFiles::kItemFile)), items);
    EXPECT_EQ(store().getInt(profile::HEROLV, 0), 2);
    EXPECT_TRUE(store().getBool(profile::oldUser, false));
    // The items are requested before the pets, so finding the pets' banner earlier in the log
    // proves that the answers were handled in the order of their arrival.
    EXPECT_LT(logIndex(std::string(28, '-') + "onGetPetDataCallback" + std::string(33, '-')),
              logIndex(std::string(28, '-') + "onGetItemDataCallback" + std::string(33, '-')));
}

// A download is all or nothing. One failed answer signs the player out, and the values and files
// that did arrive are thrown away, so the device never holds a mixture of two accounts.
TEST_F(ScriptedClient, AccountDownloadWithOneFaultSignsThePlayerOut) {
    signIn();
    service.script("GetUserInfo",
                   {200, ScriptedService::answer("GetUserInfo", ScriptedService::userInfo("\"MYDIAMOND\":10"))});
    // Answers come in request order: a body that is not XML counts as an
    // empty result (file kept, request done), then the fault ends the round.
    service.script("GetBackpack", {200, "this body is not XML"});
    service.script("GetAllPetData", {500, ScriptedService::fault("token")});
    // One pet and two items, to be found unchanged at the end.
    const std::string pets = recordFileText("pet", 1), items = recordFileText("item", 2);
    writeFile(writableFile(RecordFiles::kPetFile), pets);
    writeFile(writableFile(RecordFiles::kItemFile), items);
    store().setInt(profile::MYDIAMOND, 77);
    std::vector<bool> outcomes;
    auto download = AccountDownload::create(nullptr, {}, [&](bool ok) { outcomes.push_back(ok); });
    ASSERT_TRUE(download->start());
    deliverAll();

    EXPECT_EQ(outcomes, std::vector<bool>{false}); // one failure, reported once
    EXPECT_EQ(store().getString(profile::userID, "x"), "");
    EXPECT_EQ(store().getString(profile::userToken, "x"), "");
    EXPECT_FALSE(bridge().dialogShowing());
    EXPECT_EQ(toasts(), std::vector<std::string>{"登陆失败，请重试"});
    // The flags are cleared by the failure, even those of the two requests that had been answered
    // before it.
    EXPECT_FALSE(download->userInfoDone() || download->itemsDone() || download->petsDone());
    EXPECT_EQ(slurp(writableFile(RecordFiles::kPetFile)), pets);
    // An empty result would have brought in the original file in a download that succeeds. Here
    // the round failed, so the local items stay.
    EXPECT_EQ(slurp(writableFile(RecordFiles::kItemFile)), items);
    // The user info that did arrive is not saved without the rest.
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 77);
    EXPECT_TRUE(logged("HTTP Status Code: 500, tag = GetAllPetData"));

    // Signed out: nothing more is sent.
    EXPECT_FALSE(download->start());
}

TEST_F(ScriptedClient, MapEntryWhileSignedOutAsksOnlyForTheBoardAndTheWeights) {
    GameData* hub = GameData::shareGameData();
    // Both flags start as true, so the checks below can show that entering the map clears them
    // when nobody is signed in.
    hub->g_showBulletin = true;
    hub->g_meiriLibao = true;
    service.script("GetBulletin", {200, ScriptedService::answer("GetBulletin", "<bulletin/>")});
    service.script("GetDraw", {200, ScriptedService::answer("GetDraw", "{\"3\":{\"probability\":4}}")});
    int shown = 0;
    // Without a target the hooks alone are passed. An empty giftOffered is fine here, as no pack
    // is asked for while signed out.
    MapEntrySync::send(nullptr, {.giftOffered = {}, .showBulletin = [&] { ++shown; }});
    deliverAll();

    auto received = service.received();
    // Just the board and the weights. The uploads and the three packs need an account.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(hub->g_showBulletin);
    EXPECT_FALSE(hub->g_meiriLibao);
    EXPECT_EQ(shown, 0);
    // The text is stored even though the board is not opened.
    EXPECT_EQ(hub->bulletinStr, "<bulletin/>");
    EXPECT_EQ(hub->g_drawOdds[3], 4);
    EXPECT_LT(logIndex("----------------------------onGetBulletinCallback---------------------------------"),
              logIndex("----------------------------onGetDrawCallback---------------------------------"));
}

TEST_F(ScriptedClient, MapEntryWhileSignedInUploadsThenAsksForThePacksInOrder) {
    signIn();
    // Both files have to exist, because a missing or empty one is not uploaded and the request
    // count below would fall short.
    writeFile(writableFile(RecordFiles::kPetFile), recordFileText("pet", 1));
    writeFile(writableFile(RecordFiles::kItemFile), recordFileText("item", 1));
    GameData* hub = GameData::shareGameData();
    hub->g_showBulletin = true;
    for (const char* m : {"UpdateUserInfo", "UpdatePetData", "UpdateBackpack"})
        service.script(m, {200, ScriptedService::answer(m, "{\"status\":1}")});
    // One script serves all four GetBulletin requests, the three packs and the board, so each of
    // them gets this pack text.
    service.script("GetBulletin",
                   {200, ScriptedService::answer("GetBulletin", "{\"pid\":\"p\",\"prize\":[[\"1\",\"1\"]]}")});
    // The last query fails, and that must not disturb the results of the ones before it.
    service.script("GetDraw", {500, ScriptedService::fault("down")});
    bool layerGone = false;
    int glow = 0, shown = 0;
    {
        auto layer = glen::makePtr<Target>(&layerGone);
        MapEntrySync::send(layer.get(), {.giftOffered = [&] { ++glow; }, .showBulletin = [&] { ++shown; }});
    }
    EXPECT_FALSE(layerGone); // kept for the hooks until the answers are in
    deliverAll();
    EXPECT_TRUE(layerGone);

    // Three uploads, four bulletin requests and one for the weights: 3 + 4 + 1 = 8.
    EXPECT_EQ(service.received().size(), 8u);
    // The uploads go one after another; the queries are answered in their order.
    for (const auto& order :
         {std::vector<const char*>{"onUserDataCallback", "onUpdataPetDataCallback", "onItemDataCallback"},
          std::vector<const char*>{"getMeiriLibaoCallback", "getJieriLibaoCallback", "getHuodongLibaoCallback",
                                   "onGetBulletinCallback", "onGetDrawCallback"}}) {
        // Starting at -1 also catches a missing handler: its index is negative, so the comparison
        // fails. The two lists are checked separately, since no order is promised between an
        // upload and a query.
        int previous = -1;
        for (const char* handler : order) {
            const int at = logIndex(std::string(28, '-') + handler + std::string(33, '-'));
            EXPECT_GT(at, previous) << handler;
            previous = at;
        }
    }
    // The hook runs once for each pack on offer, so a layer has to cope with being told more than
    // once.
    EXPECT_EQ(glow, 3);
    EXPECT_TRUE(hub->g_meiriLibao && hub->g_jieriLibao && hub->g_huodongLibao);
    // The board's answer here is a pack text; it is stored as the board's text and opens it.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hub->g_drawOdds, (std::array<int, 8>{})); // a failed draw answer keeps the weights
}

TEST_F(ScriptedClient, BestScoresAreStoredAndSentOnlyWhenBeaten) {
    service.script("UpdateUserInfo", {200, ScriptedService::answer("UpdateUserInfo", "{\"status\":1}")});
    store().setInt(profile::MYSCORE, 100);
    // A best score is kept even when it cannot be sent, so playing while signed out loses nothing.
    EXPECT_TRUE(ScoreUpload::recordNormalScore(150)); // signed out: stored, not sent
    deliverAll();
    EXPECT_EQ(store().getInt(profile::MYSCORE, 0), 150);
    EXPECT_TRUE(service.received().empty());

    signIn();
    // Equal is not better: 150 against a stored 150 is neither stored nor sent.
    EXPECT_FALSE(ScoreUpload::recordNormalScore(150));
    EXPECT_TRUE(ScoreUpload::recordNormalScore(151));
    // No kills are stored yet, so 3 is a new best, and the 2 that follows falls short of it.
    EXPECT_TRUE(ScoreUpload::recordEndlessResult(3));
    EXPECT_FALSE(ScoreUpload::recordEndlessResult(2));
    deliverAll();
    auto received = service.received();
    ASSERT_EQ(received.size(), 2u);
    std::vector<std::string> bodies{received[0].body, received[1].body};
    // The two uploads may arrive in either order. Sorting puts MYKILL before MYSCORE, as the
    // bodies are the same up to the letter where those names part.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies[0],
              HttpUtils::buildEnvelope("UpdateUserInfo", "<id>42</id><MYKILL>3</MYKILL><token>" + kToken + "</token>"));
    EXPECT_EQ(bodies[1], HttpUtils::buildEnvelope("UpdateUserInfo",
                                                  "<id>42</id><MYSCORE>151</MYSCORE><token>" + kToken + "</token>"));
    EXPECT_EQ(store().getInt(profile::MYKILL, 0), 3);
    EXPECT_TRUE(logged("----------------------------onUpdateScoreCallback---------------------------------"));
}

// A claim goes through two stages. It is pending and reported at each map entry until the service
// records it; after that it is kept only to hide the same pack, until another pack of that kind is
// offered.
TEST_F(ScriptedClient, AClaimIsReportedUntilTheServiceRecordsItAndItsPackIsNotOfferedMeanwhile) {
    signIn();
    const int daily = static_cast<int>(BulletinKind::DailyPack);
    // The player has taken pack d-1, but the service has not been told yet.
    ASSERT_TRUE(PrizeClaims::add(daily, "d-1"));
    const std::string offerD1 = ScriptedService::answer("GetBulletin", "{\"pid\":\"d-1\",\"prize\":[[\"2\",\"3\"]]}");
    const std::string offerD2 = ScriptedService::answer("GetBulletin", "{\"pid\":\"d-2\",\"prize\":[[\"2\",\"3\"]]}");
    const std::string recorded = ScriptedService::answer("ReceivePrizes", "{\"status\":1}");
    // Counts the reports for d-1 among all requests received since the test began, so the numbers
    // in the table are running totals and not counts for a round.
    auto reports = [&] {
        auto received = service.received();
        return std::count_if(received.begin(), received.end(), [](const auto& r) {
            return r.soapAction.ends_with("/ReceivePrizes") && r.body.find("<pid>d-1</pid>") != std::string::npos;
        });
    };
    GameData* hub = GameData::shareGameData();
    // Each map entry reports the claim until the service records it; an
    // offer of the pack (which may have been answered before the report
    // arrived) is never shown again.
    const struct {
        const char* round;
        std::string prizeAnswer;
        int prizeStatus;
        long reportsSoFar;
        bool stillPending;
    } rounds[] = {
        {"the report fails", ScriptedService::fault("busy"), 500, 1, true},
        {"the service refuses", ScriptedService::answer("ReceivePrizes", "{\"status\":0}"), 200, 2, true},
        {"the service records it", recorded, 200, 3, false},
        {"recorded: no more reports", recorded, 200, 3, false},
    };
    // The rounds build on each other: claims and received requests carry over from one to the
    // next, so they cannot be reordered or run alone.
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.round);
        // Replaces the script of the round before. The offer of d-1 stays the same throughout, as
        // if the service had not caught up yet.
        service.script("ReceivePrizes", {r.prizeStatus, r.prizeAnswer});
        service.script("GetBulletin", {200, offerD1});
        MapEntrySync::send(nullptr, {});
        deliverAll();
        EXPECT_EQ(reports(), r.reportsSoFar);
        EXPECT_EQ(PrizeClaims::pending(daily, "d-1"), r.stillPending);
        // Holds in the last round too, when the claim is no longer pending. Being recorded is
        // therefore not enough to forget a claim, or the pack could be taken twice.
        EXPECT_FALSE(hub->g_meiriLibao);
    }

    // Once the service offers another pack of the kind, the claim is done with.
    service.script("GetBulletin", {200, offerD2});
    MapEntrySync::send(nullptr, {});
    deliverAll();
    // The offer of d-2 shows that the service has moved on from d-1, so the old claim has nothing
    // left to hide and is removed.
    EXPECT_TRUE(PrizeClaims::all().empty());
    EXPECT_TRUE(hub->g_meiriLibao);
    EXPECT_EQ(hub->pid_meiri, "d-2");

    // Claims belong to their account: another one neither reports nor hides them.
    signIn();
    ASSERT_TRUE(PrizeClaims::add(daily, "d-2"));
    // Only the id changes, which is enough to make this another account as far as claims are
    // concerned.
    store().setString(profile::userID, "43");
    const auto before = reports();
    service.script("GetBulletin", {200, offerD2});
    MapEntrySync::send(nullptr, {});
    deliverAll();
    EXPECT_EQ(reports(), before);
    // Account 42 has claimed d-2, yet account 43 is offered it.
    EXPECT_TRUE(hub->g_meiriLibao);
    // The claim of the first account is still there: offers made to another account must not
    // remove it, even when they name a pack of the same kind.
    EXPECT_EQ(PrizeClaims::all().size(), 1u);
    // Without an id there is no account that a claim could belong to, so adding one has to fail.
    store().setString(profile::userID, "");
    EXPECT_FALSE(PrizeClaims::add(daily, "d-3")) << "signed out, nothing is claimed";
}
