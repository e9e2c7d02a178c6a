#include "player/TowerControllerLinks.h"

// Every part of the tower this linked now goes through a port the registrations install.
void linkTowerControllers() {}
