#pragma once

// Fills the registries and installs the ports through which the lower folders reach the social features and accounts.
// Idempotent; registerGame calls it.
void registerSocial();
