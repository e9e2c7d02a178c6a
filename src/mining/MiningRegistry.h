#pragma once

// Fills the registries and installs the ports through which the lower folders reach the mining game.
// Idempotent; registerGame calls it.
void registerMining();
