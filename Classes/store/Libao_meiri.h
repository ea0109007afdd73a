// The daily gift pack's screen.
#pragma once

#include "store/LibaoPack.h"

class Libao_meiri : public LibaoPack {
public:
    static glen::Ptr<LibaoPack> create(LibaoScroll* owner) { return LibaoPack::create(0, owner); }
};
