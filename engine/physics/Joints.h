#pragma once
// Every joint type.
#include "engine/physics/Joint.h"
