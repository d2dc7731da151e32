#pragma once
// The engine's file, path and version utilities (library vellum_utils).
#include "utils/UtilsCopy.h"
#include "utils/UtilsPaths.h"
#include "utils/UtilsResource.h"
#include "utils/UtilsVersion.h"
#include "model/Scramble.h"  // ScrambleText: the engine recovers stored passwords with it
