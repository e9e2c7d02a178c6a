#include "tower/views/TowerViewsRegistry.h"

void registerTowerViews() {}
