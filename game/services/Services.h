#pragma once

namespace game {
// Makes the consent question, the banner and the usage reports known to scene loading, with their buttons.
void RegisterServices();
}  // namespace game
