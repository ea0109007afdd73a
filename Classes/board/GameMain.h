// The scene layer of one battle: the area background above the board, the
// board background, and the battle layer on top.
#pragma once

#include "core/Geometry.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

class GameLayer;

class GameMain : public glen::Layer {
public:
    static glen::Ptr<glen::Scene> scene();
    static glen::Ptr<GameMain> create();
    bool init() override;
    void onEnterTransitionDidFinish() override;

    GameLayer* battleLayer() const { return battle_; }

private:
    glen::Size winSize_;
    GameLayer* battle_ = nullptr;
};
