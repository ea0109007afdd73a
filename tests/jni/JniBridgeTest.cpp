// The Android bridge against a stand-in Java VM: a JNI function table that
// records what the bridge looks up and calls.
#include <gtest/gtest.h>

#include <jni.h>

#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include "JniHostBridge.h"
#include "core/Log.h"
#include "core/Utf8.h"
#include "director/Director.h"
#include "notify/NotificationCenter.h"
#include "shell/MenuGameScene.h"
#include "shell/SurfaceLifecycle.h"

namespace {

// Plays the Java side for the bridge through hand-filled JNI tables, so lookups and calls land in
// plain C++ functions. Those functions share one state through the java pointer, which the fixture
// sets before each test and clears afterwards. A call travels from method lookup to an id, and the
// id leads back to the signature that tells how to read the arguments; texts travel as handles in
// the same way. The fixture tests then compare the recorded calls and the caught log lines. The
// renderer test uses the same env without the fixture, so java is null there.
struct FakeJava {
    bool hasActivity = true;
    std::vector<std::string> missing; // instance methods the host lacks
    std::vector<std::string> calls;   // "name sig arg"
    // Id to "name sig", the only way callVoidMethodV can tell which method it was given.
    std::map<jmethodID, std::string> methods;
    // A jstring handle is a position in this list counted from 1, so no handle is null.
    std::vector<std::string> strings;
    bool pending = false;
    // Starts at 1 because an id of 0 would read as a null jmethodID, which means a failed lookup.
    int nextId = 1;
};
FakeJava* java = nullptr;

// Made-up addresses used as opaque handles; they are passed round and compared, and must not be
// dereferenced.
jclass const kHostClass = reinterpret_cast<jclass>(0x10);
jobject const kActivity = reinterpret_cast<jobject>(0x20);

jclass JNICALL findClass(JNIEnv*, const char* name) {
    return std::string(name) == "com/vorx/qe/glorp/Marbleglen" ? kHostClass : nullptr;
}
jmethodID JNICALL getStaticMethodID(JNIEnv*, jclass, const char* name, const char* sig) {
    if (std::string(name) != "rtnActivity" || std::string(sig) != "()Ljava/lang/Object;") return nullptr;
    return reinterpret_cast<jmethodID>(0x99);
}
// The variadic call wrappers of the C++ JNIEnv forward to the table's V entries, so those are the
// ones filled in.
jobject JNICALL callStaticObjectMethodV(JNIEnv*, jclass, jmethodID, va_list) {
    return java->hasActivity ? kActivity : nullptr;
}
jmethodID JNICALL getMethodID(JNIEnv*, jclass, const char* name, const char* sig) {
    for (auto& m : java->missing)
        if (m == name) {
            java->pending = true; // the VM raises NoSuchMethodError
            return nullptr;
        }
    // Each successful lookup gets a new id, even for a method looked up before; the first is 1,
    // the next 2.
    auto id = reinterpret_cast<jmethodID>(static_cast<intptr_t>(java->nextId++));
    java->methods[id] = std::string(name) + " " + sig;
    return id;
}
// The bridge hands its texts over as UTF-16; kept here as UTF-8 to compare.
jstring JNICALL newString(JNIEnv*, const jchar* units, jsize length) {
    std::string utf8;
    for (jsize i = 0; i < length; ++i) {
        char32_t cp = units[i];
        // Joins a surrogate pair: D83D DC09 gives 0x10000 + (0x3D << 10) + 9 = 0x1F409, the dragon
        // in the tests. A high surrogate in last place has no partner and is passed on as it is.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < length) cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        glen::utf8::append(utf8, cp);
    }
    java->strings.push_back(utf8);
    return reinterpret_cast<jstring>(static_cast<intptr_t>(java->strings.size()));
}
void JNICALL callVoidMethodV(JNIEnv*, jobject obj, jmethodID id, va_list args) {
    EXPECT_EQ(obj, kActivity);
    // The signature decides which type va_arg reads; a method with another parameter list needs a
    // branch of its own, or its argument goes unrecorded.
    std::string sig = java->methods[id];
    std::string arg;
    if (sig.find("(Ljava/lang/String;)V") != std::string::npos) {
        auto s = reinterpret_cast<intptr_t>(va_arg(args, jstring));
        // Handle 1 is strings[0]; at() throws on a handle that newString did not give out.
        arg = java->strings.at(size_t(s) - 1);
    } else if (sig.find("(I)V") != std::string::npos) {
        arg = std::to_string(va_arg(args, jint));
    }
    // Without an argument no space is added, so hideDialog is recorded as "hideDialog ()V". An
    // empty text looks the same.
    java->calls.push_back(sig + (arg.empty() ? "" : " " + arg));
}
jboolean JNICALL exceptionCheck(JNIEnv*) { return java->pending ? JNI_TRUE : JNI_FALSE; }
void JNICALL exceptionClear(JNIEnv*) { java->pending = false; }
void JNICALL deleteLocalRef(JNIEnv*, jobject) {}

JNINativeInterface_ table() {
    // Entries not set below stay null, so a bridge that starts using another JNI function needs it
    // added here, or the call jumps to address zero.
    JNINativeInterface_ t{};
    t.FindClass = findClass;
    t.GetStaticMethodID = getStaticMethodID;
    t.CallStaticObjectMethodV = callStaticObjectMethodV;
    t.GetMethodID = getMethodID;
    t.NewString = newString;
    t.CallVoidMethodV = callVoidMethodV;
    t.ExceptionCheck = exceptionCheck;
    t.ExceptionClear = exceptionClear;
    t.DeleteLocalRef = deleteLocalRef;
    return t;
}

JNINativeInterface_ functions = table();
JNIEnv_ env{&functions};

// Reports the calling thread as attached whatever version is asked for, so the attach entry can
// stay null.
jint JNICALL getEnv(JavaVM*, void** out, jint) {
    *out = &env;
    return JNI_OK;
}
JNIInvokeInterface_ invoke() {
    JNIInvokeInterface_ i{};
    i.GetEnv = getEnv;
    return i;
}
JNIInvokeInterface_ vmFunctions = invoke();
JavaVM_ vm{&vmFunctions};

class JniBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        java = &fake;
        glen::setLogSink([this](const std::string& l) { logs.push_back(l); });
    }
    // The sink captures this fixture, so it has to be replaced before the fixture is destroyed.
    void TearDown() override {
        glen::setLogSink({});
        java = nullptr;
    }
    FakeJava fake;
    std::vector<std::string> logs;
    JniHostBridge bridge{&vm};
};

TEST_F(JniBridgeTest, EachCallFindsItsMethodBySignatureAndLogs) {
    bridge.showDialog("正在登录...");
    bridge.hideDialog();
    bridge.makeTextFun("hello 🐉");
    bridge.authSinaWeibo(1);
    bridge.authWeChat(2);
    bridge.shareOnWechatMoments();
    const std::vector<std::string> expected{"showDialog (Ljava/lang/String;)V 正在登录...",
                                            "hideDialog ()V",
                                            "makeTextFun (Ljava/lang/String;)V hello 🐉",
                                            "authSinaWeibo (I)V 1",
                                            "authWeChat (I)V 2",
                                            "shareOnWechatMoments ()V"};
    EXPECT_EQ(fake.calls, expected);
    // Six calls with two lines each: one for the method found, one for the call completed.
    ASSERT_EQ(logs.size(), 12u);
    EXPECT_EQ(logs[0], "jni: function is exist");
    EXPECT_EQ(logs[1], "jni-java execute compeleted");
}

// The failed lookup leaves an exception pending, as a VM would. The bridge has to clear it and
// skip the call, yet it still logs its closing line.
TEST_F(JniBridgeTest, AMissingMethodIsLoggedAndTheExceptionCleared) {
    fake.missing = {"shareOnWechatMoments"};
    bridge.shareOnWechatMoments();
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_FALSE(fake.pending);
    EXPECT_EQ(logs, (std::vector<std::string>{"jni: this function no exist", "jni-java execute compeleted"}));
}

// With no activity object the bridge stops before it logs anything, unlike the case of a missing
// method.
TEST_F(JniBridgeTest, WithoutTheActivityNothingIsCalled) {
    fake.hasActivity = false;
    bridge.makeTextFun("x");
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_TRUE(logs.empty());
}

// A VM finds these by names built from package, class and method, so renaming any of those on the
// Java side must be matched here.
extern "C" jint JNI_OnLoad(JavaVM*, void*);
extern "C" void Java_com_vorx_qe_glorp_Marbleglen_weiboLoginSucceed(JNIEnv*, jobject);
extern "C" void Java_com_vorx_qe_glorp_Marbleglen_wechatLoginSucceed(JNIEnv*, jobject);
extern "C" void Java_com_vorx_qe_glorp_Marbleglen_weiboLoginSucceed2(JNIEnv*, jobject);
extern "C" void Java_com_vorx_qe_glorp_Marbleglen_wechatLoginSucceed2(JNIEnv*, jobject);
extern "C" void Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeInit(JNIEnv*, jclass, jint, jint);

// The host's first surface launches the game on its title; a re-created one
// keeps the running scene and the delegate.
TEST(JniRenderer, FirstSurfaceRunsTheTitleAndASecondOneRelaunchesNothing) {
    Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeInit(&env, nullptr, 1080, 1920);
    glen::Director* director = glen::Director::getInstance();
    glen::Scene* first = director->getRunningScene();
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(first->getChildren().empty());
    // The title is recognised by the type of the scene's first child, not by the scene itself.
    EXPECT_NE(dynamic_cast<MenuGameScene*>(first->getChildren().front().get()), nullptr);
    EXPECT_EQ(director->getWinSize(), glen::Size(640, 1136));
    AppDelegate* app = SurfaceLifecycle::delegate();
    Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeInit(&env, nullptr, 1080, 1920);
    // Comparing pointers shows that the scene and the delegate are the same objects, not equal new
    // ones.
    EXPECT_EQ(director->getRunningScene(), first);
    EXPECT_EQ(SurfaceLifecycle::delegate(), app);
    // The director and the delegate are reached through statics and would outlive this test, so
    // the game is shut down here.
    SurfaceLifecycle::shutdown();
}

TEST_F(JniBridgeTest, LoadReturnsVersionOneFourAndEntryPointsPostTheirNotifications) {
    EXPECT_EQ(JNI_OnLoad(&vm, nullptr), 0x00010004);
    std::vector<std::string> seen;
    // Only the address matters: it is the key under which the observers are added and later
    // removed together.
    int owner = 0;
    for (const char* n : {"weiboLoginSucceed", "weixinLoginSucceed", "weiboLoginSucceed2", "weixinLoginSucceed2"})
        glen::NotificationCenter::shared().addObserver(&owner, n, [&seen, n](glen::Ref* obj) {
            EXPECT_EQ(obj, nullptr);
            seen.push_back(n);
        });
    // The WeChat entry points post names spelled "weixin", so the expected list differs from the
    // function names.
    Java_com_vorx_qe_glorp_Marbleglen_weiboLoginSucceed(&env, nullptr);
    Java_com_vorx_qe_glorp_Marbleglen_wechatLoginSucceed(&env, nullptr);
    Java_com_vorx_qe_glorp_Marbleglen_weiboLoginSucceed2(&env, nullptr);
    Java_com_vorx_qe_glorp_Marbleglen_wechatLoginSucceed2(&env, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"weiboLoginSucceed", "weixinLoginSucceed", "weiboLoginSucceed2",
                                              "weixinLoginSucceed2"}));
    // The observers hold a reference to the local seen, so they must go before this test returns.
    glen::NotificationCenter::shared().removeAllObservers(&owner);
    // The installed bridge reaches the host through the same VM.
    HostBridge::instance().makeTextFun("via the installed bridge");
    EXPECT_EQ(fake.calls.back(), "makeTextFun (Ljava/lang/String;)V via the installed bridge");
    // TearDown sets java to null, so the installed bridge is taken out before anything can call
    // through it again.
    HostBridge::install(nullptr);
}

} // namespace
