/*
 * Builds the host's dialog and toasts as nodes in the director's overlay. At most one dialog
 * exists, held in dialog_ until hideDialog; toasts are not held, remove themselves after their
 * animation and are found again by tag. The constructor registers a callback that lists both for
 * the automation dump, and the destructor withdraws it. Sign-in and share requests end in a toast.
 */
#include "shell/DesktopHostBridge.h"

#include <json/value.h>

#include <climits>
#include <memory>

#include "actions/Actions.h"
#include "automation/TreeDump.h"
#include "backend/Host.h"
#include "director/Director.h"
#include "input/TouchDispatcher.h"
#include "resources/FileUtils.h"
#include "scene/LabelTTF.h"
#include "scene/Layer.h"

namespace {
constexpr int kToastTag = 7001;
constexpr int kDialogTag = 7002;
// Served before every handler of the game: the dialog is modal.
constexpr int kDialogPriority = INT_MIN + 1;
constexpr const char* kMessageFont = "Arial";

// A message on a dark plate; it keeps its text for the automation dump.
class MessageBox : public glen::Node {
public:
    std::string message;
    std::string text() const override { return message; }
};

// The loading dialog's layer: it claims every touch, so nothing beneath reacts
// while it shows.
class ModalDialog : public glen::Layer {
public:
    bool touchBegan(const glen::Touch&) override { return true; }
};

// The plate takes its size from the text: a label of 420 by 36 gives a plate of 468 by 72, and a
// label narrower than 120 still gets a width of 168. Without a label the plate is sized from the
// requested width and font size, and shows no text.
glen::Ptr<MessageBox> messageBox(const std::string& text, float width, float fontSize, glen::Color4B background) {
    auto box = glen::makeRef<MessageBox>();
    box->message = text;
    auto label = glen::LabelTTF::create(text, kMessageFont, fontSize, {width, 0}, glen::TextAlignment::Center);
    const glen::Size ts = label ? label->getContentSize() : glen::Size{width, fontSize};
    const glen::Size size{std::max(ts.width, 120.0f) + 48, ts.height + 36};
    auto back = glen::ColorLayer::create(background, size.width, size.height);
    // Shifting the plate by half its size puts the box's origin at its middle, so callers position
    // a box by its centre.
    back->setPosition(-size.width / 2, -size.height / 2);
    box->addChild(back);
    if (label) {
        label->setColor(glen::Color3B::white());
        label->setAnchorPoint({0.5f, 0.5f});
        box->addChild(label, 1);
    }
    box->setContentSize(size);
    return box;
}
} // namespace

void DesktopHostBridge::installFor(glen::Host& host) { install(std::make_unique<DesktopHostBridge>(host)); }

DesktopHostBridge::DesktopHostBridge(glen::Host& host) : host_(host) {
    // The callback captures this, so it must not outlive the bridge. The list is written even when
    // empty, with the dialog ahead of the toasts.
    glen::TreeDump::setExtra([this](Json::Value& root) {
        Json::Value list(Json::arrayValue);
        if (dialog_) {
            Json::Value d;
            d["kind"] = "dialog";
            d["text"] = dialogText_;
            list.append(d);
        }
        // Asks the director directly, because overlay() would create the node and a dump should
        // change nothing.
        if (glen::Node* o = glen::Director::getInstance()->getOverlay()) {
            for (const auto& c : o->getChildren()) {
                if (c->getTag() != kToastTag) continue;
                Json::Value t;
                t["kind"] = "toast";
                t["text"] = c->text();
                list.append(t);
            }
        }
        root["overlays"] = list;
    });
}

DesktopHostBridge::~DesktopHostBridge() { glen::TreeDump::setExtra({}); }

glen::Node* DesktopHostBridge::overlay() {
    glen::Director* director = glen::Director::getInstance();
    if (!director->getOverlay()) director->setOverlay(glen::Node::create().get());
    return director->getOverlay();
}

// A second call replaces the dialog on screen. Its box sits at 320, 568, the centre of the 640 by
// 1136 design resolution, and its order of 100 keeps it below toasts, which use 200.
void DesktopHostBridge::showDialog(const std::string& message) {
    hideDialog();
    auto layer = glen::makeRef<ModalDialog>();
    auto dim = glen::ColorLayer::create({0, 0, 0, 120});
    layer->addChild(dim);
    auto box = messageBox(message, 420, 30, {40, 40, 48, 235});
    box->setPosition(320, 568);
    layer->addChild(box, 1);
    layer->setTag(kDialogTag);
    overlay()->addChild(layer, 100);
    // Modal: every touch stops here while the dialog shows.
    layer->setTouchEnabled(true, kDialogPriority, true);
    dialog_ = layer;
    dialogText_ = message;
}

void DesktopHostBridge::hideDialog() {
    if (!dialog_) return;
    // dialog_ still holds the layer during the removal, so it is released only by the reset that
    // follows.
    dialog_->removeFromParent();
    dialog_.reset();
    dialogText_.clear();
}

// Each toast lasts 1.5 + 0.5 = 2 seconds. A new one does not remove an earlier one, so two can
// overlap at the same place.
void DesktopHostBridge::makeTextFun(const std::string& message) {
    auto toast = messageBox(message, 480, 28, {0, 0, 0, 190});
    toast->setPosition(320, 220);
    toast->setTag(kToastTag);
    overlay()->addChild(toast, 200);
    toast->runAction(
        glen::Sequence::create(glen::Delay::create(1.5), glen::FadeOut::create(0.5), glen::RemoveSelf::create()));
}

// Stores no account id and calls no entry point, so the sign-in that asked never continues.
void DesktopHostBridge::authSinaWeibo(int) { makeTextFun(kWeiboUnavailable); }

void DesktopHostBridge::authWeChat(int) { makeTextFun(kWechatUnavailable); }

void DesktopHostBridge::shareOnWechatMoments() {
    // The number rises even when the screenshot fails, and starts again at 1 with a new bridge, so
    // a later run reuses names.
    const std::string path = glen::FileUtils::instance().writablePath() + "share-" + std::to_string(++shares_) + ".png";
    if (host_.screenshot(path)) {
        makeTextFun(std::string(kShareNeedsPhone) + "\n截图已保存：" + path);
    } else {
        makeTextFun(kShareNeedsPhone);
    }
}
