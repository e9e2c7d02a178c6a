#pragma once

// Fills the registries and links through which the lower folders reach the mall, purchases, ads and slot machine.
// Idempotent; registerGame calls it.
void registerCommerce();
