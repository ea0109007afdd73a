// Every action, for code that builds sequences of several kinds.
#pragma once

#include "actions/Animate.h"
#include "actions/CardinalSpline.h"
#include "actions/Delay.h"
#include "actions/Ease.h"
#include "actions/Fade.h"
#include "actions/InstantActions.h"
#include "actions/Jump.h"
#include "actions/Move.h"
#include "actions/OrbitCamera.h"
#include "actions/ProgressFromTo.h"
#include "actions/ProgressTo.h"
#include "actions/Repeat.h"
#include "actions/Rotate.h"
#include "actions/Scale.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"
