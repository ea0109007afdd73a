// The bodies of the fourteen calls and what their answers change, without a
// network: the readers get the text of an answer that succeeded.
#include "support/OnlineFixture.h"
#include "support/ScriptedService.h"

#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "storage/KeyValueStore.h"

namespace {
// The calls under test read and write this one shared store, so a test sets up an account by
// writing keys here and sees what an answer changed by reading them back.
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }
// Long and distinctive, so that a search of the log for the whole string finds nothing but a
// leaked token.
const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
} // namespace

// Adds a signed-in state to the shared fixture. Nobody is signed in by default: a test that wants
// an id and a token in its bodies calls signIn() first.
class Operations : public OnlineFixture {
protected:
    // Id and token are stored together because a body gets its token only when there is an id to
    // go with it; the signed-out test stores a token alone and expects it to be left out.
    void signIn() {
        store().setString(profile::userID, "42");
        store().setString(profile::userToken, kToken);
    }
};

// The token closes the bodies that carry the account id. Register, login, provider login, the
// board and the draw go without it even though an account is signed in here.
TEST_F(Operations, BodiesWhileSignedInEndWithTheToken) {
    signIn();
    store().setString(profile::weiboUNIID, "wb-1");
    store().setString(profile::wechatUNIID, "wx<2>");
    const std::string tok = "<token>" + kToken + "</token>";
    // The bodies are built while this table is initialised, so the id, the token and both unique
    // ids must be in the store before this line. User text has its ampersands, angle brackets and
    // both kinds of quote turned into entities, and the unique id of a provider gets the same
    // treatment.
    const std::pair<std::string, std::string> cases[] = {
        {ServiceOperations::registerBody("a&b@c.cn", "p<w>\"'"),
         "<email>a&amp;b@c.cn</email><password>p&lt;w&gt;&quot;&apos;</password>"},
        {ServiceOperations::loginBody("me@x.cn", "secret"), "<email>me@x.cn</email><password>secret</password>"},
        {ServiceOperations::oauthLoginBody(OauthProvider::SinaWeibo),
         "<getfrom>SinaWeibo</getfrom><key>wb-1</key><username></username><avatar></avatar>"},
        {ServiceOperations::oauthLoginBody(OauthProvider::WeChat),
         "<getfrom>wechat</getfrom><key>wx&lt;2&gt;</key><username></username><avatar></avatar>"},
        {ServiceOperations::accountBody(), "<id>42</id>" + tok},
        {ServiceOperations::updateUserInfoScoreBody(1234), "<id>42</id><MYSCORE>1234</MYSCORE>" + tok},
        {ServiceOperations::updateUserInfoKillBody(9), "<id>42</id><MYKILL>9</MYKILL>" + tok},
        {ServiceOperations::getBulletinBody(BulletinKind::DailyPack), "<id>42</id><type>3</type>" + tok},
        {ServiceOperations::getBulletinBody(BulletinKind::HolidayPack), "<id>42</id><type>1</type>" + tok},
        {ServiceOperations::getBulletinBody(BulletinKind::EventPack), "<id>42</id><type>2</type>" + tok},
        // The board goes with an empty id even while signed in, and so without a token.
        {ServiceOperations::getBulletinBody(BulletinKind::Board), "<id></id><type>4</type>"},
        {ServiceOperations::getDrawBody(), ""},
        {ServiceOperations::receivePrizesBody("daily-20260101"), "<id>42</id><pid>daily-20260101</pid>" + tok},
        {ServiceOperations::setNicknameBody("火<龙>&"), "<id>42</id><nickname>火&lt;龙&gt;&amp;</nickname>" + tok},
        {ServiceOperations::getTopBody("mykill"), "<id>42</id><type>mykill</type>" + tok},
    };
    // The whole text is compared, so the order of the elements counts as well as their content.
    for (const auto& [body, expected] : cases) EXPECT_EQ(body, expected);
}

TEST_F(Operations, BodiesWhileSignedOutCarryAnEmptyIdAndNoToken) {
    // A token left over without a user id. Both bodies below must come out with an empty id
    // element and no token element, which shows that the id decides whether a token is sent.
    store().setString(profile::userToken, "stale");
    EXPECT_EQ(ServiceOperations::getTopBody("myscore"), "<id></id><type>myscore</type>");
    EXPECT_EQ(ServiceOperations::accountBody(), "<id></id>");
}

TEST_F(Operations, FullUserInfoUploadSendsTenValuesWithDiamondsDefaulting5000) {
    signIn();
    // The nine values stored here all differ, so two fields swapped in the upload would show in
    // the comparison. MYDIAMOND stays unset until the second half of the test.
    store().setInt(profile::MYZOBEAN, 3);
    store().setInt(profile::PETNUM, 2);
    store().setInt(profile::MYEXP, 4);
    store().setInt(profile::HEROLV, 1);
    store().setInt(profile::MYSCORE, 500);
    store().setInt(profile::DOUBLECOIN, 6);
    store().setInt(profile::MYKILL, 7);
    store().setInt(profile::DOUBLEEXP, 8);
    store().setInt(profile::LOTTERYNUM, 9);
    EXPECT_EQ(ServiceOperations::updateUserInfoFullBody(),
              "<id>42</id><MYDIAMOND>5000</MYDIAMOND><MYZOBEAN>3</MYZOBEAN><PETNUM>2</PETNUM><MYEXP>4</MYEXP>"
              "<HEROLV>1</HEROLV><MYSCORE>500</MYSCORE><DOUBLECOIN>6</DOUBLECOIN><MYKILL>7</MYKILL>"
              "<DOUBLEEXP>8</DOUBLEEXP><LOTTERYNUM>9</LOTTERYNUM><token>" +
                  kToken + "</token>");
    // A stored 0 goes out as 0. The 5000 replaces only a key that was never written, so a balance
    // that was spent down to nothing is not raised by the upload.
    store().setInt(profile::MYDIAMOND, 0);
    EXPECT_NE(ServiceOperations::updateUserInfoFullBody().find("<MYDIAMOND>0</MYDIAMOND>"), std::string::npos);
}

// The upload drops the last byte of the file whatever it is, then adds a closing bracket if the
// text no longer ends with one. A file that ends in a line break after the bracket therefore
// arrives whole, while one that ends in some other byte loses that byte.
TEST_F(Operations, UploadTextEndsWithTheClosingBracketWhateverTheFileEndsWith) {
    struct Case {
        std::string file, sent;
        // True when the bracket had to be added, which is the case that writes the text to the
        // log.
        bool appended;
    };
    // The order matters. The first two cases send the same text, but only the second may log it,
    // and the log is kept from one case to the next. Run the other way round, the first would find
    // the line left by the second.
    const Case cases[] = {
        {"<plist><dict/></plist>\n", "<plist><dict/></plist>", false}, // the line break goes, nothing added
        {"<plist><dict/></plist>", "<plist><dict/></plist>", true},    // ">" lost and given back
        {"<plist><dict/></plist", "<plist><dict/></plis>", true},      // any other byte: lost, ">" added
    };
    for (const auto& c : cases) {
        writeFile(writableFile(RecordFiles::kPetFile), c.file);
        auto sent = ServiceOperations::recordUploadText(RecordFiles::kPetFile);
        // The result is optional and is dereferenced below, so the test has to stop here if the
        // file gave no text.
        ASSERT_TRUE(sent);
        // Decoding shows that the right text was sent, and the next check that it was encoded
        // exactly as UrlEncode does it, since different encodings can decode to the same text.
        EXPECT_EQ(HttpUtils::UrlDecode(*sent), c.sent);
        EXPECT_EQ(*sent, HttpUtils::UrlEncode(c.sent));
        EXPECT_EQ(logged("pBufferStr:" + c.sent), c.appended) << c.file;
    }
    EXPECT_TRUE(logged("filePath:" + writableFile(RecordFiles::kPetFile).string()));
    // These two numbers fit the first case: its 23 bytes lose the line break, which leaves 22 with
    // the closing bracket at index 21.
    EXPECT_TRUE(logged("pos:21"));
    EXPECT_TRUE(logged("pBufferStr.size():22"));
}

TEST_F(Operations, UploadBodiesWrapTheEncodedFiles) {
    signIn();
    // The line break at the end is the byte that gets dropped, so the text encoded below is the
    // ten characters up to the bracket. A space is sent as a plus sign and the slash as %2F.
    writeFile(writableFile(RecordFiles::kItemFile), "<a>1 2</a>\n");
    EXPECT_EQ(ServiceOperations::updateBackpackBody(),
              "<id>42</id><deviceid></deviceid><itemdata>%3Ca%3E1+2%3C%2Fa%3E</itemdata><token>" + kToken + "</token>");
    // A missing or empty file is not uploaded at all.
    EXPECT_FALSE(ServiceOperations::updatePetDataBody());
    // The call above ran with no pet file on disk, this one runs with a file of zero bytes. Both
    // give an empty optional, so a caller must test the result before it sends anything.
    writeFile(writableFile(RecordFiles::kPetFile), "");
    EXPECT_FALSE(ServiceOperations::updatePetDataBody());
}

// The result of applyUserInfo has three states: no value when the answer was not usable and
// nothing was written, false when it was written but held only zeros, true when it brought real
// progress. Callers must not treat false as a failure.
TEST_F(Operations, UserInfoWritesEveryFieldItCarriesZerosIncluded) {
    store().setInt(profile::MYDIAMOND, 77);
    store().setInt(profile::HEROLV, 2);
    store().setInt(profile::LOTTERYNUM, 3);
    store().setInt(profile::MYSCORE, 40);
    // Ten values, all zero, over a store that holds other numbers. The service is taken at its
    // word, so the local 77 diamonds give way to 0.
    const std::string zeros = ScriptedService::answer(
        "GetUserInfo", "{\"MYDIAMOND\":0,\"ZOBEAN\":0,\"PETNUM\":0,\"MYEXP\":0,\"HEROLV\":0,\"DOUBLECOIN\":0,"
                       "\"DOUBLEEXP\":0,\"LOTTERYNUM\":0,\"MYSCORE\":0,\"MYKILL\":0}");
    EXPECT_EQ(ServiceOperations::applyUserInfo(zeros), std::optional<bool>(false));
    // The fallback of -1 tells a stored zero from a key that was never written.
    for (const char* key : {profile::MYDIAMOND, profile::HEROLV, profile::LOTTERYNUM, profile::MYSCORE})
        EXPECT_EQ(store().getInt(key, -1), 0) << key;
    // Writing the values does not mark the player as a returning one; that is the separate call
    // near the end of this test.
    EXPECT_FALSE(store().getBool(profile::oldUser, false));
    // An answer without values writes nothing.
    store().setInt(profile::HEROLV, 2);
    store().setInt(profile::LOTTERYNUM, 3);
    EXPECT_EQ(ServiceOperations::applyUserInfo(ScriptedService::answer("GetUserInfo", "no values")), std::nullopt);
    EXPECT_EQ(store().getInt(profile::HEROLV, -1), 2);

    // Nor does one that lacks any of the eight values: it would zero them.
    const std::string partial = ScriptedService::answer("GetUserInfo", "{\"MYDIAMOND\":900,\"ZOBEAN\":12,\"MYEXP\":3}");
    EXPECT_EQ(ServiceOperations::applyUserInfo(partial), std::nullopt);
    // Still the 0 written by the first answer, not the 900 of the partial one. The answer is
    // checked for completeness before the first value is stored, so there is no half-written
    // state.
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, -1), 0);
    EXPECT_EQ(store().getInt(profile::HEROLV, -1), 2);

    // ZOBEAN goes to MYZOBEAN; the bests are written when they come.
    const std::string some = ScriptedService::answer(
        "GetUserInfo", ScriptedService::userInfo("\"MYDIAMOND\":900,\"ZOBEAN\":12,\"MYEXP\":3,\"MYKILL\":8"));
    EXPECT_EQ(ServiceOperations::applyUserInfo(some), std::optional<bool>(true));
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, -1), 900);
    EXPECT_EQ(store().getInt(profile::MYZOBEAN, -1), 12);
    EXPECT_EQ(store().getInt(profile::MYEXP, -1), 3);
    // The 2 stored earlier is replaced because this answer is complete: the helper fills the
    // values the test does not name with zeros.
    EXPECT_EQ(store().getInt(profile::HEROLV, -1), 0);
    EXPECT_EQ(store().getInt(profile::MYKILL, -1), 8);
    EXPECT_TRUE(logged("ZOBEAN:12"));
    EXPECT_TRUE(logged("PETNUM:0"));

    // Sets each of the beginner's guide flags together with oldUser, so that someone who signs in
    // on a new device is not led through the guide again.
    ServiceOperations::markReturningPlayer();
    for (const char* key : profile::Newbie_guide) EXPECT_TRUE(store().getBool(key, false)) << key;
    EXPECT_TRUE(store().getBool(profile::oldUser, false));
}

TEST_F(Operations, LoginStoresTheAccountAndTokenAndNeverLogsThem) {
    const std::string accepted = ScriptedService::answer(
        "login", "{\"status\":1,\"userID\":31,\"nickname\":\"小明\",\"token\":\"" + kToken + "\"}");
    EXPECT_TRUE(ServiceOperations::applyLogin(accepted, "me@x.cn"));
    EXPECT_EQ(store().getString(profile::userAccount), "me@x.cn");
    EXPECT_EQ(store().getString(profile::nickname), "小明");
    // The service sends the id as a number, and the store keeps it as text, the form in which the
    // bodies use it.
    EXPECT_EQ(store().getString(profile::userID), "31");
    EXPECT_EQ(store().getString(profile::userToken), kToken);
    EXPECT_TRUE(linesHolding(kToken).empty());
    // A plain login that succeeds shows no message of its own, unlike a provider login, which
    // does.
    EXPECT_TRUE(toasts().empty());
    // No device token has been stored yet, so the body consists of the two credentials alone. The
    // same call at the end of the test gains a third element.
    EXPECT_EQ(ServiceOperations::loginBody("me@x.cn", "pw"), "<email>me@x.cn</email><password>pw</password>");

    // The device token comes back with the next login, also after a sign-out.
    const std::string device(96, 'd');
    EXPECT_TRUE(ServiceOperations::applyLogin(
        ScriptedService::answer("login", "{\"status\":1,\"userID\":31,\"nickname\":\"x\","
                                         "\"token\":\"" +
                                             kToken + "\",\"devicetoken\":\"" + device + "\"}"),
        "me@x.cn"));
    EXPECT_EQ(store().getString(profile::deviceToken), device);
    EXPECT_TRUE(linesHolding(device).empty());

    // Signing out clears the id and the token but leaves the device token in place, because the
    // next login has to send it back to the service.
    ServiceOperations::signOut();
    EXPECT_EQ(store().getString(profile::userID, "x"), "");
    EXPECT_EQ(store().getString(profile::userToken, "x"), "");
    EXPECT_EQ(ServiceOperations::loginBody("me@x.cn", "pw"),
              "<email>me@x.cn</email><password>pw</password><devicetoken>" + device + "</devicetoken>");
}

// A login counts only if the status is 1 and the account data is there too. In all other cases
// nothing may be written, so that a failed attempt cannot damage the account details already
// stored.
TEST_F(Operations, RefusedLoginsChangeNothingAndSayWhy) {
    store().setString(profile::userAccount, "old@x.cn");
    const std::string refusals[] = {
        ScriptedService::answer("login", "{\"status\":0}"),
        ScriptedService::answer("login", "{\"nickname\":\"x\",\"userID\":5}"), // JSON without the key
        ScriptedService::answer("login", "{\"status\":1,\"nickname\":\"x\"}"), // success without an account
        "not xml at all",
    };
    for (const auto& answer : refusals) {
        // Drops the message of the previous refusal, so the comparison below shows that each
        // answer produces exactly one.
        bridge().clear();
        EXPECT_FALSE(ServiceOperations::applyLogin(answer, "new@x.cn")) << answer;
        EXPECT_EQ(toasts(), std::vector<std::string>{"登陆失败,请检查账号或密码是否有误"});
    }
    EXPECT_TRUE(logged("登陆失败"));
    // The fallback comes back, so no user id was written, not even for the refusal that carries a
    // userID of 5.
    EXPECT_EQ(store().getString(profile::userID, "none"), "none");
    EXPECT_EQ(store().getString(profile::userAccount), "old@x.cn");
}

TEST_F(Operations, OauthLoginNamesTheProviderAndKeepsTheUniqueIdOutOfTheLog) {
    store().setString(profile::weiboUNIID, "weibo-unique-77");
    const std::string accepted = ScriptedService::answer(
        "OauthLogin", "{\"status\":1,\"userID\":8,\"nickname\":\"n\",\"token\":\"" + kToken + "\"}");
    EXPECT_TRUE(ServiceOperations::applyOauthLogin(accepted, OauthProvider::SinaWeibo));
    // A provider login has no e-mail address to store, so a fixed label for the provider takes the
    // place of the account name.
    EXPECT_EQ(store().getString(profile::userAccount), "新浪授权登陆");
    EXPECT_EQ(store().getString(profile::userID), "8");
    EXPECT_EQ(toasts(), std::vector<std::string>{"登陆成功"});
    // The log line keeps its shape, with a placeholder where the unique id would be. The check
    // after it makes sure that the id does not turn up in some other line either.
    EXPECT_TRUE(logged("your user id is 8 ,uniid is (hidden), status is 1"));
    EXPECT_TRUE(linesHolding("weibo-unique-77").empty());

    bridge().clear();
    EXPECT_FALSE(ServiceOperations::applyOauthLogin(ScriptedService::answer("OauthLogin", "{\"status\":0}"),
                                                    OauthProvider::WeChat));
    EXPECT_EQ(toasts(), std::vector<std::string>{"登陆失败,请重试"});
}

TEST_F(Operations, RegisterAndNicknameAnswersShowTheirMessages) {
    EXPECT_TRUE(ServiceOperations::applyRegister(ScriptedService::answer("Register", "{\"status\":1}")));
    EXPECT_FALSE(ServiceOperations::applyRegister(ScriptedService::answer("Register", "{\"status\":0}")));
    // The log text and the message on screen are worded differently for this refusal; the list at
    // the end of the test holds the one for the screen.
    EXPECT_TRUE(logged("该用户已存在"));
    store().setString(profile::nickname, "old");
    // An object without a status is treated as a refusal, and the stored nickname must survive it.
    EXPECT_FALSE(ServiceOperations::applySetNickname(ScriptedService::answer("SetNickname", "{}"), "new"));
    EXPECT_EQ(store().getString(profile::nickname), "old");
    EXPECT_TRUE(ServiceOperations::applySetNickname(ScriptedService::answer("SetNickname", "{\"status\":1}"), "new"));
    EXPECT_EQ(store().getString(profile::nickname), "new");
    // Messages pile up in call order over the whole test: two from registering, then two from the
    // nickname.
    EXPECT_EQ(toasts(), (std::vector<std::string>{"注册成功", "该用户名已存在", "修改失败，请重试", "修改成功"}));
}

TEST_F(Operations, DownloadedRecordFileReplacesTheLocalOneOnlyWhenItIsADictionary) {
    const auto petFile = writableFile(RecordFiles::kPetFile);
    // Three entries here and five in the later download, so the old and the new file cannot be
    // mistaken for each other.
    const std::string old = recordFileText("pet", 3);
    writeFile(petFile, old);

    // Empty result: the file stays, the request still counts as done.
    using Record = ServiceOperations::RecordDownload;
    EXPECT_EQ(ServiceOperations::applyRecordDownload(ScriptedService::answer("GetAllPetData", ""),
                                                     RecordFiles::kPetFile, "onGetPetDataCallback"),
              Record::NoneStored);
    EXPECT_TRUE(logged("onGetPetDataCallback = NULL"));
    EXPECT_EQ(slurp(petFile), old);

    // Three ways to be unusable: a dictionary that is cut off, a well-formed list whose root is an
    // array, and text that is not XML. The content has to be checked before the file is opened for
    // writing, or the old records would already be gone.
    for (const std::string& broken : {std::string("<plist version=\"1.0\"><dict><key>pet0</key>"),
                                      std::string("<plist version=\"1.0\"><array/></plist>"), std::string("garbage")}) {
        EXPECT_EQ(ServiceOperations::applyRecordDownload(ScriptedService::answer("GetAllPetData", broken),
                                                         RecordFiles::kPetFile, "onGetPetDataCallback"),
                  Record::Refused);
        EXPECT_EQ(slurp(petFile), old) << broken;
    }
    EXPECT_FALSE(linesHolding("is not a property-list dictionary; the local file is kept").empty());

    const std::string fresh = recordFileText("pet", 5);
    EXPECT_EQ(ServiceOperations::applyRecordDownload(ScriptedService::answer("GetAllPetData", fresh),
                                                     RecordFiles::kPetFile, "onGetPetDataCallback"),
              Record::Replaced);
    EXPECT_EQ(slurp(petFile), fresh); // written unchanged
}

// Each prize is a pair of item and amount, both sent as text. The pairs fill the slots from the
// front and the remaining slots are set to 0. Each kind of pack has its own flag, id and slots in
// GameData, so one kind leaves the others alone.
TEST_F(Operations, GiftPackFillsItsSixSlots) {
    GameData* hub = GameData::shareGameData();
    const std::string answer =
        ScriptedService::answer("GetBulletin", "{\"pid\":\"daily-20260101\",\"prize\":[[\"1\",\"2\"],[\"20\",\"x\"]]}");
    EXPECT_TRUE(ServiceOperations::applyGiftPack(answer, BulletinKind::DailyPack));
    EXPECT_TRUE(hub->g_meiriLibao);
    // "x" is not a number: a prize of no amount is refused and its slot empty.
    EXPECT_EQ(hub->g_meiriItem, (std::array<int, 6>{1, 0, 0, 0, 0, 0}));
    // The first pair, item 1 with amount 2, lands in slot 0 of both arrays. The refused second
    // pair leaves a 0 in each, so item 20 is not offered with an unknown amount.
    EXPECT_EQ(hub->g_meiriNum, (std::array<int, 6>{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(hub->pid_meiri, "daily-20260101");
    EXPECT_TRUE(logged("pid_meiri:daily-20260101"));
    EXPECT_FALSE(hub->g_jieriLibao);

    EXPECT_TRUE(ServiceOperations::applyGiftPack(
        ScriptedService::answer("GetBulletin", "{\"pid\":\"h1\",\"prize\":[[\"5\",\"1\"]]}"),
        BulletinKind::HolidayPack));
    EXPECT_EQ(hub->pid_jieri, "h1");
    EXPECT_EQ(hub->g_jieriItem[0], 5);

    // No pack on offer: an empty result changes nothing.
    EXPECT_FALSE(ServiceOperations::applyGiftPack(ScriptedService::answer("GetBulletin", ""), BulletinKind::EventPack));
    EXPECT_FALSE(hub->g_huodongLibao);
    // The slot still has its starting value of -1. A pack that was applied would have set it to an
    // item or to 0.
    EXPECT_EQ(hub->g_huodongItem[0], -1);
}

TEST_F(Operations, BulletinDrawAndTopListAnswers) {
    GameData* hub = GameData::shareGameData();
    const std::string board = "<bulletin><entry><text>欢迎 & hello</text></entry></bulletin>";
    EXPECT_TRUE(ServiceOperations::applyBulletin(ScriptedService::answer("GetBulletin", board)));
    // The markup and the bare ampersand come back exactly as they were put into the answer.
    EXPECT_EQ(hub->bulletinStr, board);
    EXPECT_FALSE(ServiceOperations::applyBulletin(ScriptedService::answer("GetBulletin", "")));
    EXPECT_EQ(hub->bulletinStr, board);

    // Starting from 9 everywhere makes the entries that an answer does not touch visible.
    hub->g_drawOdds = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(ServiceOperations::applyDraw(ScriptedService::answer(
        "GetDraw", "{\"0\":{\"probability\":15},\"1\":{\"probability\":10},\"7\":{\"probability\":3},\"6\":{}}")));
    // The keys are indexes: 0, 1 and 7 take their new weights of 15, 10 and 3. Entry 6 is named
    // but has no probability, so it keeps its 9 like the ones that are missing.
    EXPECT_EQ(hub->g_drawOdds, (std::array<int, 8>{15, 10, 9, 9, 9, 9, 9, 3}));
    EXPECT_FALSE(ServiceOperations::applyDraw("<soap:Envelope/>"));

    const std::string top =
        "<top rank=\"1\" myscore=\"5\"><row><rank>1</rank><name>a</name><value>5</value></row></top>";
    // The reader hands back the list as text and does not interpret it. An empty result gives no
    // value, which keeps it apart from a list.
    EXPECT_EQ(ServiceOperations::topListText(ScriptedService::answer("GetTop", top)), top);
    EXPECT_FALSE(ServiceOperations::topListText(ScriptedService::answer("GetTop", "")));
}
