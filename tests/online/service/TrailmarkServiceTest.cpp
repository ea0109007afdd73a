// End to end against the real trailmark-service, started by the suite on a
// loopback port with a fresh database and OAuth sign-in turned on.
#include "support/OnlineFixture.h"
#include "support/ScriptedService.h"
#include "support/ServiceProcess.h"

#include "online/AccountDownload.h"
#include "online/HttpUtils.h"
#include "online/MapEntrySync.h"
#include "online/ScoreUpload.h"
#include "online/ServiceOperations.h"
#include "online/ServiceSettings.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "resources/Plist.h"
#include "storage/KeyValueStore.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#ifndef TRAILMARK_SERVICE_BIN
// The fallback lets this file compile in a build that does not pass the path; serviceBuilt() then
// decides whether the suites run or skip.
#define TRAILMARK_SERVICE_BIN ""
#endif

namespace {

// The store is reached through shared() each time, so the tests read the same profile the online
// code writes.
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

// Outcome of one request made through call(). Both members keep these defaults if the callback
// never runs, so a lost answer reads as a failure with no text.
struct Answer {
    bool succeeded = false;
    std::string text;
};

// A certificate for 127.0.0.1 that no authority signed, and its key, as PEM files.
bool writeSelfSignedCertificate(const fs::path& certFile, const fs::path& keyFile) {
    // Both objects are created before either is checked; the free calls at the end accept null, so
    // every path can run through them.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        // The version field counts from zero, so 2 means X.509 v3, the version that may carry the
        // extension added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Validity starts a minute in the past, so a small clock difference does not make the
        // certificate not yet valid. It ends one day ahead (86400 seconds).
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which together with signing by its own key makes
        // the certificate self-signed.
        X509_set_issuer_name(cert, name);
        // The address matches, so only the missing trust can fail the check.
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // The certificate stands as both issuer and subject here too, matching the self-signing.
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        // The signature covers the whole certificate body, so it comes after every field and the
        // extension are set. X509_add_ext adds a copy, which is why san is freed here whether or
        // not the chain succeeded.
        ok = san && X509_add_ext(cert, san, -1) && X509_sign(cert, key, EVP_sha256()) > 0;
        X509_EXTENSION_free(san);
    }
    // Each file is written only if the step before it succeeded, so a true result means that both
    // PEM writes reported success.
    if (ok) {
        FILE* out = std::fopen(certFile.c_str(), "wb");
        ok = out && PEM_write_X509(out, cert);
        if (out) std::fclose(out);
    }
    if (ok) {
        FILE* out = std::fopen(keyFile.c_str(), "wb");
        // With no cipher and no passphrase callback the key is written unencrypted, so the service
        // can load it without a prompt.
        ok = out && PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
        if (out) std::fclose(out);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

// Both suites ask this before starting a process and again in SetUp, because a skip has to be
// declared for each test and not just once for the suite.
bool serviceBuilt() { return !std::string(TRAILMARK_SERVICE_BIN).empty(); }

} // namespace

// Runs the tests against one service process shared by the whole suite. The fixture gives each
// test a fresh profile, but accounts live on in the service between tests, so every test signs up
// under an address of its own. Requests go out through HttpUtils and their callbacks run inside
// deliverAll(), which makes the helpers below behave like blocking calls.
class TrailmarkService : public OnlineFixture {
protected:
    static void SetUpTestSuite() {
        // The OAuth test needs this flag: it signs in with a made-up WeChat id that no provider
        // could confirm.
        if (serviceBuilt()) service_.start(TRAILMARK_SERVICE_BIN, "trailmark", {"--allow-unverified-oauth"});
    }
    static void TearDownTestSuite() { service_.stop(); }

    void SetUp() override {
        // The base must run first: it remembers the endpoint variable that useEndpoint()
        // overwrites below, and TearDown restores from that copy.
        OnlineFixture::SetUp();
        // GTEST_SKIP returns from SetUp, so the pid check below is reached only when a service was
        // meant to be running.
        if (!serviceBuilt()) GTEST_SKIP() << "trailmark-service is not part of this build";
        ASSERT_GT(service_.pid, 0) << "trailmark-service did not start; see " << service_.log();
        useEndpoint(service_.port);
    }

    // Sends one request and waits for its answer. The callback writes into the local answer by
    // reference, so deliverAll() has to finish before the return; method is captured by copy for
    // the callback's own use.
    static Answer call(const std::string& method, const std::string& body) {
        Answer answer;
        HttpUtils::getInstance()->sendHttpRequest(
            method, body, nullptr, [&answer, method](glen::HttpClient*, glen::HttpResponse* response) {
                answer.succeeded = HttpUtils::answerSucceeded(method.c_str(), response);
                answer.text = HttpUtils::responseText(response);
            });
        deliverAll();
        return answer;
    }

    // Registers and signs in a new account through the game's own operations.
    void signUp(const std::string& email, const std::string& password) {
        // Register comes first, since login needs the account to exist. Each answer is checked
        // twice: succeeded covers the transport and the reply, while the apply call reads the
        // service's verdict and updates the profile. The helper returns void because the ASSERT_
        // macros require it.
        auto registered = call(ServiceOperations::kRegister, ServiceOperations::registerBody(email, password));
        ASSERT_TRUE(registered.succeeded);
        ASSERT_TRUE(ServiceOperations::applyRegister(registered.text));
        auto login = call(ServiceOperations::kLogin, ServiceOperations::loginBody(email, password));
        ASSERT_TRUE(login.succeeded);
        ASSERT_TRUE(ServiceOperations::applyLogin(login.text, email));
    }

    // Runs a whole account download. False covers three cases: start() declined, the callback
    // reported failure, or the callback never ran and outcome stayed empty. The job stays in scope
    // until deliverAll() has drained every answer.
    bool download(bool markReturningPlayer = false) {
        std::optional<bool> outcome;
        auto job = AccountDownload::create(nullptr, {.markReturningPlayer = markReturningPlayer},
                                           [&](bool ok) { outcome = ok; });
        if (!job->start()) return false;
        deliverAll();
        return outcome.value_or(false);
    }

    void expectNoSecretLogged(const std::string& password) {
        // The message's [0] is evaluated only when the expectation fails, which is exactly when
        // the list has a first element.
        EXPECT_TRUE(linesHolding(password).empty()) << linesHolding(password)[0];
        const std::string token = store().getString(profile::userToken, "");
        // An empty token must be left out: find() of an empty string matches at position 0, so
        // every log line would count as holding it.
        if (!token.empty()) {
            EXPECT_TRUE(linesHolding(token).empty());
        }
    }

    // Static because SetUpTestSuite and TearDownTestSuite run without a fixture object, and all
    // tests of the suite share the process.
    static inline ServiceProcess service_;
};

TEST_F(TrailmarkService, RegisterLoginAndDownloadAFreshAccount) {
    // The password holds characters that XML reserves, so registration and login work only if they
    // are escaped in the request and read back unchanged by the service.
    const std::string password = "Pa<ss>&'w0rd";
    signUp("fresh.player@test.cn", password);
    EXPECT_EQ(store().getString(profile::userToken, "").size(), 64u);
    EXPECT_FALSE(ServiceOperations::userId().empty());
    // The next login sends the device token and keeps it.
    const std::string device = store().getString(profile::deviceToken, "");
    EXPECT_EQ(device.size(), 96u);
    // Same account, same device: the device token read above must survive the second login
    // unchanged.
    auto again_ = call(ServiceOperations::kLogin, ServiceOperations::loginBody("fresh.player@test.cn", password));
    EXPECT_TRUE(ServiceOperations::applyLogin(again_.text, "fresh.player@test.cn"));
    EXPECT_EQ(store().getString(profile::deviceToken, ""), device);
    EXPECT_TRUE(linesHolding(device).empty());

    // A second registration of the address is refused.
    auto again = call(ServiceOperations::kRegister, ServiceOperations::registerBody("fresh.player@test.cn", password));
    EXPECT_FALSE(ServiceOperations::applyRegister(again.text));
    // A wrong password for an existing account must be refused by applyLogin, which reads the
    // answer's text.
    auto wrong = call(ServiceOperations::kLogin, ServiceOperations::loginBody("fresh.player@test.cn", "nope"));
    EXPECT_FALSE(ServiceOperations::applyLogin(wrong.text, "fresh.player@test.cn"));

    // Leave progress on the device that the account lacks, so the download has something to
    // replace: hero level 2 must become 0, and the two-pet file must become the factory copy.
    store().setInt(profile::HEROLV, 2);
    const std::string pets = recordFileText("pet", 2);
    writeFile(writableFile(RecordFiles::kPetFile), pets);
    ASSERT_TRUE(download(true));
    // A new account holds nothing: the device holds what a new game holds,
    // and no tutorial flag changes.
    EXPECT_EQ(store().getInt(profile::HEROLV, -1), 0);
    EXPECT_FALSE(store().getBool(profile::oldUser, false));
    EXPECT_EQ(slurp(writableFile(RecordFiles::kPetFile)), slurp(resources / RecordFiles::kPetOriginalFile));
    EXPECT_TRUE(logged("onGetPetDataCallback = NULL"));
    // Toasts are kept in call order. Six steps ran (register, login, login, register, wrong login,
    // download) but only four toasts are expected. The success toast comes after the failed login,
    // so it belongs to the download; the two good logins show none.
    EXPECT_EQ(toasts(), (std::vector<std::string>{"注册成功", "该用户名已存在", "登陆失败,请检查账号或密码是否有误",
                                                  "登陆成功"}));
    expectNoSecretLogged(password);
}

TEST_F(TrailmarkService, MapEntryUploadsWhatTheNextDeviceDownloads) {
    signUp("uploader@test.cn", "secret-1");
    // Every value is nonzero, so after the reset to 0 below a match can only come from the
    // download.
    const std::pair<const char*, int> values[] = {
        {profile::MYDIAMOND, 4321}, {profile::MYZOBEAN, 12},  {profile::PETNUM, 1},    {profile::MYEXP, 3},
        {profile::HEROLV, 1},       {profile::DOUBLECOIN, 5}, {profile::DOUBLEEXP, 6}, {profile::LOTTERYNUM, 2}};
    for (const auto& [key, value] : values) store().setInt(key, value);
    const std::string pets = recordFileText("pet", 2), items = recordFileText("item", 4);
    // The comparisons near the end cut one character off the text; this makes sure that character
    // is the line break.
    ASSERT_EQ(pets.back(), '\n');
    writeFile(writableFile(RecordFiles::kPetFile), pets);
    writeFile(writableFile(RecordFiles::kItemFile), items);
    // Entering the map is what uploads the profile. Empty hooks are enough here because the test
    // looks only at the stored values and files.
    MapEntrySync::send(nullptr, {});
    deliverAll();
    // logIndex() compares whole lines, so -1 says that no line reads exactly this.
    EXPECT_EQ(logIndex("response failed"), -1);

    // Another device: nothing of the player's yet.
    for (const auto& [key, value] : values) store().setInt(key, 0);
    // One record each, against the two pets and four items uploaded, so the old files cannot pass
    // for the downloaded ones.
    writeFile(writableFile(RecordFiles::kPetFile), recordFileText("pet", 1));
    writeFile(writableFile(RecordFiles::kItemFile), recordFileText("item", 1));
    ASSERT_TRUE(download(true));
    for (const auto& [key, value] : values) EXPECT_EQ(store().getInt(key, 0), value) << key;
    // The counterpart of the fresh account test: with the same option, an account that holds
    // progress does set the flag.
    EXPECT_TRUE(store().getBool(profile::oldUser, false));
    // Sent without the file's final line break, received as sent.
    EXPECT_EQ(slurp(writableFile(RecordFiles::kPetFile)), pets.substr(0, pets.size() - 1));
    EXPECT_EQ(slurp(writableFile(RecordFiles::kItemFile)), items.substr(0, items.size() - 1));
    auto dict = glen::Plist::tryReadFile(writableFile(RecordFiles::kPetFile).string());
    ASSERT_TRUE(dict);
    // pet1 exists only in the uploaded two-pet file, not in the one-pet file written since. Its
    // name holds an ampersand and angle brackets, so equality also shows that escaping survived
    // both directions.
    EXPECT_EQ((*dict)["pet1"].asString(), (*glen::Plist::tryParse(pets))["pet1"].asString());
    expectNoSecretLogged("secret-1");
}

TEST_F(TrailmarkService, GiftPackBulletinAndWeightsOnMapEntry) {
    signUp("gifts@test.cn", "secret-2");
    GameData* hub = GameData::shareGameData();
    // The fixture clears this flag for each test, so the bulletin has to be asked for here.
    hub->g_showBulletin = true;
    int glow = 0, board = 0;
    // The hooks count into locals by reference, so every send in this test is drained before the
    // test ends.
    MapEntrySync::Hooks hooks{.giftOffered = [&] { ++glow; }, .showBulletin = [&] { ++board; }};
    MapEntrySync::send(nullptr, hooks);
    deliverAll();

    EXPECT_EQ(glow, 1);
    EXPECT_TRUE(hub->g_meiriLibao);
    EXPECT_FALSE(hub->g_jieriLibao || hub->g_huodongLibao);
    // The fixture filled these arrays with -1, so the trailing zeros were written by the answer.
    // Read as pairs with the counts below: one of item 1, one of item 20, and four empty slots.
    EXPECT_EQ(hub->g_meiriItem, (std::array<int, 6>{1, 20, 0, 0, 0, 0}));
    EXPECT_EQ(hub->g_meiriNum, (std::array<int, 6>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(hub->pid_meiri.rfind("daily-", 0), 0u);
    EXPECT_EQ(board, 1);
    EXPECT_EQ(hub->bulletinStr.rfind("<bulletin>", 0), 0u);
    // The eight weights add up to 100: 15 + 10 + 25 + 10 + 15 + 10 + 5 + 10. The fixture had set
    // them to 0.
    EXPECT_EQ(hub->g_drawOdds, (std::array<int, 8>{15, 10, 25, 10, 15, 10, 5, 10}));

    // Claimed: the next entry no longer offers it.
    auto claim = call(ServiceOperations::kReceivePrizes, ServiceOperations::receivePrizesBody(hub->pid_meiri));
    EXPECT_EQ(ServiceOperations::readStatus(claim.text), 1);
    // A second claim of the same pack, sent with no callback, is still in flight when the map
    // entry below is sent; one deliverAll() drains both.
    HttpUtils::getInstance()->sendHttpRequest(ServiceOperations::kReceivePrizes,
                                              ServiceOperations::receivePrizesBody(hub->pid_meiri), nullptr, {});
    MapEntrySync::send(nullptr, hooks);
    deliverAll();
    // The flag was true after the first entry, so the second answer must have cleared it. The glow
    // count stays at 1 because the hook is not called again.
    EXPECT_FALSE(hub->g_meiriLibao);
    EXPECT_EQ(glow, 1);
}

TEST_F(TrailmarkService, BestScoresReachTheTopListsAndNicknamesChange) {
    signUp("scorer@test.cn", "secret-3");
    // Both calls record locally and send by themselves; the top lists are asked for only after
    // deliverAll(), when the service has answered the uploads.
    EXPECT_TRUE(ScoreUpload::recordNormalScore(777));
    EXPECT_TRUE(ScoreUpload::recordEndlessResult(9));
    deliverAll();

    auto top = call(ServiceOperations::kGetTop, ServiceOperations::getTopBody("myscore"));
    ASSERT_TRUE(top.succeeded);
    auto text = ServiceOperations::topListText(top.text);
    ASSERT_TRUE(text);
    // The player's own score is an attribute of the list, and the same number must also appear as
    // an entry's value.
    EXPECT_NE(text->find("myscore=\"777\""), std::string::npos) << *text;
    EXPECT_NE(text->find("<value>777</value>"), std::string::npos);
    // The kill list is separate: it must show the endless result 9, not the normal score 777.
    auto kills =
        ServiceOperations::topListText(call(ServiceOperations::kGetTop, ServiceOperations::getTopBody("mykill")).text);
    ASSERT_TRUE(kills);
    EXPECT_NE(kills->find("myscore=\"9\""), std::string::npos) << *kills;

    auto renamed = call(ServiceOperations::kSetNickname, ServiceOperations::setNicknameBody("火<龙>"));
    EXPECT_TRUE(ServiceOperations::applySetNickname(renamed.text, "火<龙>"));
    EXPECT_EQ(store().getString(profile::nickname), "火<龙>");
    // Seventeen characters are refused, and the nickname accepted before must stay in the profile.
    auto refused = call(ServiceOperations::kSetNickname, ServiceOperations::setNicknameBody(std::string(17, 'x')));
    EXPECT_FALSE(ServiceOperations::applySetNickname(refused.text, std::string(17, 'x')));
    EXPECT_EQ(store().getString(profile::nickname), "火<龙>");
    text =
        ServiceOperations::topListText(call(ServiceOperations::kGetTop, ServiceOperations::getTopBody("myscore")).text);
    // The profile keeps the name as typed, while the list is markup, so the angle brackets must
    // arrive there as entities.
    EXPECT_NE(text->find("<name>火&lt;龙&gt;</name>"), std::string::npos) << *text;

    // Signed out, the top list is still served.
    ServiceOperations::signOut();
    auto anonymous = call(ServiceOperations::kGetTop, ServiceOperations::getTopBody("myscore"));
    EXPECT_TRUE(anonymous.succeeded);
    EXPECT_TRUE(ServiceOperations::topListText(anonymous.text));
}

TEST_F(TrailmarkService, OauthSignInAndTheTokenRule) {
    store().setString(profile::wechatUNIID, "wechat-unique-5150");
    // The id is read from the profile, so it has to be stored before the body is built.
    auto answer = call(ServiceOperations::kOauthLogin, ServiceOperations::oauthLoginBody(OauthProvider::WeChat));
    ASSERT_TRUE(answer.succeeded);
    ASSERT_TRUE(ServiceOperations::applyOauthLogin(answer.text, OauthProvider::WeChat));
    EXPECT_EQ(store().getString(profile::userAccount), "微信授权登陆");
    EXPECT_TRUE(download());
    EXPECT_TRUE(linesHolding("wechat-unique-5150").empty());
    expectNoSecretLogged("wechat-unique-5150");

    // Without the right token the service refuses the id, and the download signs out.
    store().setString(profile::userToken, std::string(64, '0'));
    // The refusal shows in three places: the download's result, the logged status 500 for
    // GetUserInfo, and the cleared sign-in state.
    EXPECT_FALSE(download());
    EXPECT_TRUE(logged("HTTP Status Code: 500, tag = GetUserInfo"));
    EXPECT_FALSE(ServiceOperations::signedIn());
    EXPECT_EQ(store().getString(profile::userToken, "x"), "");
}

// The same service behind https with a certificate no authority vouches for:
// the client checks certificates, so nothing is sent and the answer fails.
class TrailmarkServiceOverTls : public OnlineFixture {
protected:
    static void SetUpTestSuite() {
        if (!serviceBuilt()) return;
        // The process id in the name keeps test runs that overlap on one machine from sharing a
        // folder.
        certificates_ = fs::temp_directory_path() / ("marbleglen_tls_" + std::to_string(::getpid()));
        fs::create_directories(certificates_);
        const fs::path cert = certificates_ / "cert.pem", key = certificates_ / "key.pem";
        // If the certificate cannot be written the service is not started, and the pid check in
        // SetUp reports it.
        if (writeSelfSignedCertificate(cert, key))
            service_.start(TRAILMARK_SERVICE_BIN, "trailmark_tls",
                           {"--tls-cert", cert.string(), "--tls-key", key.string()});
    }
    static void TearDownTestSuite() {
        // Stop the process before deleting the certificate and key files it was started with.
        service_.stop();
        fs::remove_all(certificates_);
    }
    // No useEndpoint() here: it builds an http address, and the test needs https, so the test sets
    // the variable itself. The base TearDown restores it either way.
    void SetUp() override {
        OnlineFixture::SetUp();
        if (!serviceBuilt()) GTEST_SKIP() << "trailmark-service is not part of this build";
        ASSERT_GT(service_.pid, 0) << "trailmark-service did not start over TLS; see " << service_.log();
    }
    static inline ServiceProcess service_;
    static inline fs::path certificates_;
};

TEST_F(TrailmarkServiceOverTls, UntrustedCertificateIsRefusedBeforeAnythingIsSent) {
    const std::string url = "https://127.0.0.1:" + std::to_string(service_.port) + "/Service/TrailmarkService?wsdl";
    ::setenv(ServiceSettings::kEndpointVariable, url.c_str(), 1);
    // Each starting value is the opposite of what is expected or impossible as a result, so the
    // checks below pass only if the callback wrote them.
    bool called = false, succeeded = true;
    long status = -1;
    std::string error;
    HttpUtils::getInstance()->sendHttpRequest(ServiceOperations::kLogin,
                                              ServiceOperations::loginBody("tls@test.cn", "tls-secret"), nullptr,
                                              [&](glen::HttpClient*, glen::HttpResponse* response) {
                                                  called = true;
                                                  succeeded = HttpUtils::answerSucceeded("onLoginCallback", response);
                                                  status = response->responseCode();
                                                  // Copied into a string here, because the checks run
                                                  // after the callback has returned.
                                                  error = response->errorBuffer();
                                              });
    deliverAll();
    ASSERT_TRUE(called);
    EXPECT_FALSE(succeeded);
    // Zero means that no HTTP status line was ever received, unlike a refusal by the service,
    // which would carry a code such as 500.
    EXPECT_EQ(status, 0);
    // The https scheme is taken; the handshake fails on the certificate.
    EXPECT_NE(error.find("certificate"), std::string::npos) << error;
    EXPECT_TRUE(logged("response failed"));
    EXPECT_TRUE(linesHolding("tls-secret").empty());
    // The service never saw a request: the body did not leave over an unchecked connection.
    EXPECT_EQ(slurp(service_.log()).find(" login "), std::string::npos) << slurp(service_.log());
}
