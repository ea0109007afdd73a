// What the host calls when a sign-in succeeded: each posts one notification,
// with no object, that the login screen (1) or the account panel (2) observes.
#pragma once

namespace SignInEntryPoints {

constexpr const char* kWeiboSucceeded = "weiboLoginSucceed";
constexpr const char* kWechatSucceeded = "weixinLoginSucceed";
constexpr const char* kWeiboSucceeded2 = "weiboLoginSucceed2";
constexpr const char* kWechatSucceeded2 = "weixinLoginSucceed2";

void weiboLoginSucceed();
void wechatLoginSucceed();
void weiboLoginSucceed2();
void wechatLoginSucceed2();

} // namespace SignInEntryPoints
