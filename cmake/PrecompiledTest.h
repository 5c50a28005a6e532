// The test binaries' common headers on top of the project's.
#pragma once
#include "cmake/Precompiled.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
