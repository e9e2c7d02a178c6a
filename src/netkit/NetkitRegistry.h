#pragma once

// Fills the registries and installs the ports through which the lower folders reach the resource updater and the network clients.
// Idempotent; registerGame calls it.
void registerNetkit();
