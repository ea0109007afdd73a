#include "widgets/Toast.h"

#include <algorithm>

#include "actions/Actions.h"
#include "director/Director.h"

using namespace glen;

Toast showToast(Node* layer, const std::string& text) {
    Toast toast;
    if (!layer) return toast;
    const Size win = Director::getInstance()->getWinSize();
    const Vec2 at{win.width / 2, win.height - 300};
    auto fadeAway = [] { return Sequence::create(FadeOut::create(kToastSeconds), RemoveSelf::create()); };

    // A long message wraps inside the screen rather than running off it.
    auto label = LabelTTF::create(text, "Arial", 32);
    if (label && label->getContentSize().width > kToastTextWidth)
        label = LabelTTF::create(text, "Arial", 32, {kToastTextWidth, 0}, TextAlignment::Center);

    auto background = Sprite::create("tipbg.png");
    background->setPosition(at);
    // The toast's own backing: the plate grows to hold the whole text, so a
    // message never stands on the panel beneath it.
    const Size plate = background->getContentSize();
    if (label && plate.width > 0 && plate.height > 0) {
        const Size t = label->getContentSize();
        background->setScaleX(std::max(1.0f, (t.width + kToastPadding.width) / plate.width));
        background->setScaleY(std::max(1.0f, (t.height + kToastPadding.height) / plate.height));
    }
    layer->addChild(background, 200);
    background->runAction(fadeAway());
    toast.background = background.get();

    if (label) {
        label->setColor(Color3B::black());
        label->setPosition(at);
        layer->addChild(label, 290);
        label->runAction(fadeAway());
        toast.label = label.get();
    }
    return toast;
}
