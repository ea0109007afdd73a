// The holiday gift pack's screen.
#pragma once

#include "store/LibaoPack.h"

class Libao_jieri : public LibaoPack {
public:
    static glen::Ptr<LibaoPack> create(LibaoScroll* owner) { return LibaoPack::create(1, owner); }
};
