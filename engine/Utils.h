#pragma once
// The engine's file, path and version utilities (library vellum_utils).
#include "engine/UtilsCopy.h"
#include "engine/UtilsPaths.h"
#include "engine/UtilsResource.h"
#include "engine/UtilsVersion.h"
#include "model/Scramble.h"  // ScrambleText: the engine recovers stored passwords with it
