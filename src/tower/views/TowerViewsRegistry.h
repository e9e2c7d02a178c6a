#pragma once

// Fills the registries and links through which the lower folders reach the tower's views.
// Idempotent; registerGame calls it.
void registerTowerViews();
