/*
 * Returns the version the build defines, or "0.0" without one.
 */
#include "engine/core/Application.h"

#ifndef RIGSMITH_VERSION
#define RIGSMITH_VERSION "0.0"
#endif

namespace engine {

std::string Application::version() { return RIGSMITH_VERSION; }

}  // namespace engine
