#pragma once

// The mining scene, its two HUDs and its five boxes join the game view and the box registry.
// Idempotent; registerMining calls it.
void registerMiningViews();
