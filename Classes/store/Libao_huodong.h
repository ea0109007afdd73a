// The event gift pack's screen.
#pragma once

#include "store/LibaoPack.h"

class Libao_huodong : public LibaoPack {
public:
    static glen::Ptr<LibaoPack> create(LibaoScroll* owner) { return LibaoPack::create(2, owner); }
};
