#pragma once

// Fills the registries and links through which the lower folders reach the tower's dialog boxes.
// Idempotent; registerGame calls it.
void registerTowerBoxes();
