#pragma once
// Every interface the editor and the assembly call on components built above them, one header each. This header
// only gathers them for code written before the split; include the one you need instead.
#include "game/construction/AdvertisingApi.h"
#include "game/construction/BlockControlApi.h"
#include "game/construction/BombApi.h"
#include "game/construction/BurningApi.h"
#include "game/construction/ButtonControlApi.h"
#include "game/construction/CameraOrbitApi.h"
#include "game/construction/EditButtonApi.h"
#include "game/construction/EditorScreenApi.h"
#include "game/construction/MissionApi.h"
#include "game/construction/NamedComponents.h"
#include "game/construction/PairedEndApi.h"
#include "game/construction/RotationPointerApi.h"
