#pragma once

// Fills the registries and links through which the lower folders reach the resource updater and the network clients.
// Idempotent; registerGame calls it.
void registerNetkit();
