/*
 * Default input path for hosts: each call goes straight to the touch or key dispatcher of the
 * current director, so a director must exist by then.
 */
#include "backend/Host.h"

#include "director/Director.h"
#include "input/KeyDispatcher.h"
#include "input/TouchDispatcher.h"

namespace glen {
namespace {
// The desktop has one pointer: the mouse is touch 0.
constexpr int kMouseTouch = 0;
} // namespace

// Down, move and up carry the same touch number, which ties them together as one touch.
void Host::touchDown(Vec2 p) { Director::getInstance()->getTouchDispatcher().touchBegan(kMouseTouch, p); }
void Host::touchMove(Vec2 p) { Director::getInstance()->getTouchDispatcher().touchMoved(kMouseTouch, p); }
void Host::touchUp(Vec2 p) { Director::getInstance()->getTouchDispatcher().touchEnded(kMouseTouch, p); }
void Host::wheel(Vec2 p, float lines) { Director::getInstance()->getTouchDispatcher().wheelScrolled(p, lines); }
void Host::backKey() { Director::getInstance()->getKeyDispatcher().backPressed(); }
void Host::typeText(const std::string& utf8) { Director::getInstance()->getKeyDispatcher().text(utf8); }

} // namespace glen
