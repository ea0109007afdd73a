/*
 * Passes each host success to the shared notification center under its own name. WeChat's strings
 * say "weixin", so observers should use the constants rather than the function names.
 */
#include "shell/SignInEntryPoints.h"

#include "notify/NotificationCenter.h"

namespace SignInEntryPoints {

void weiboLoginSucceed() { glen::NotificationCenter::shared().postNotification(kWeiboSucceeded); }
void wechatLoginSucceed() { glen::NotificationCenter::shared().postNotification(kWechatSucceeded); }
void weiboLoginSucceed2() { glen::NotificationCenter::shared().postNotification(kWeiboSucceeded2); }
void wechatLoginSucceed2() { glen::NotificationCenter::shared().postNotification(kWechatSucceeded2); }

} // namespace SignInEntryPoints
