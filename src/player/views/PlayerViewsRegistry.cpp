#include "player/views/PlayerViewsRegistry.h"

void registerPlayerViews() {}
