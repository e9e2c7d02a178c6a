#include "tower/boxes/TowerBoxesRegistry.h"

void registerTowerBoxes() {}
