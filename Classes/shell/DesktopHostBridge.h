// The host bridge on the desktop. The loading dialog is a modal overlay with
// its message and the toast a short message over the scene, both drawn above
// every scene; Weibo and WeChat sign-in do not exist here, which a toast says;
// the share says that it needs the phone, saves a screenshot of the screen into
// the writable directory and toasts its path. The dialog and toasts on screen appear in the automation
// dump under "overlays".
#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"
#include "shell/HostBridge.h"

namespace glen {
class Host;
class Node;
} // namespace glen

class DesktopHostBridge : public HostBridge {
public:
    // Installs a desktop bridge for the host as the process-wide bridge.
    static void installFor(glen::Host& host);

    explicit DesktopHostBridge(glen::Host& host);
    ~DesktopHostBridge() override;

    void showDialog(const std::string& message) override;
    void hideDialog() override;
    void makeTextFun(const std::string& message) override;
    void authSinaWeibo(int entryPoint) override;
    void authWeChat(int entryPoint) override;
    void shareOnWechatMoments() override;

    static constexpr const char* kWeiboUnavailable = "桌面版暂不支持微博登录";
    static constexpr const char* kWechatUnavailable = "桌面版暂不支持微信登录";
    // The share is the phone's: the desktop says so and keeps a screenshot.
    static constexpr const char* kShareNeedsPhone = "分享到朋友圈需要在手机上进行";

private:
    glen::Node* overlay();

    glen::Host& host_;
    glen::Ptr<glen::Node> dialog_;
    std::string dialogText_;
    int shares_ = 0;
};
