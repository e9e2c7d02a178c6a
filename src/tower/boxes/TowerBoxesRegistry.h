#pragma once

// Fills the registries and installs the ports through which the lower folders reach the tower's dialog boxes.
// Idempotent; registerGame calls it.
void registerTowerBoxes();
