#pragma once

// Fills the registries and installs the ports through which the lower folders reach the mall, purchases, ads and slot machine.
// Idempotent; registerGame calls it.
void registerCommerce();
