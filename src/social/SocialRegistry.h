#pragma once

// Fills the registries and links through which the lower folders reach the social features and accounts.
// Idempotent; registerGame calls it.
void registerSocial();
