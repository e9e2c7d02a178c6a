#pragma once

// Fills the registries and installs the ports through which the lower folders reach the main UI and the player's boxes.
// Idempotent; registerGame calls it.
void registerPlayerViews();
