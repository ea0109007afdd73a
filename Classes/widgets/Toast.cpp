/*
 * Builds a toast from two sibling nodes that each fade and remove themselves, so the caller has
 * nothing to clean up; a null layer gives an empty Toast.
 */
#include "widgets/Toast.h"

#include "actions/Actions.h"
#include "director/Director.h"

using namespace glen;

Toast showToast(Node* layer, const std::string& text) {
    Toast toast;
    if (!layer) return toast;
    const Size win = Director::getInstance()->getWinSize();
    const Vec2 at{win.width / 2, win.height - 300};
    // Each call builds a new sequence, since a running action tracks a single target.
    auto fadeAway = [] { return Sequence::create(FadeOut::create(kToastSeconds), RemoveSelf::create()); };

    auto background = Sprite::create("tipbg.png");
    background->setPosition(at);
    layer->addChild(background, 200);
    background->runAction(fadeAway());
    toast.background = background.get();

    if (auto label = LabelTTF::create(text, "Arial", 32)) {
        label->setColor(Color3B::black());
        label->setPosition(at);
        layer->addChild(label, 290);
        label->runAction(fadeAway());
        toast.label = label.get();
    }
    return toast;
}
