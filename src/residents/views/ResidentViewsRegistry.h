#pragma once

// Fills the registries and installs the ports through which the lower folders reach the residents' views
// and boxes. Idempotent; registerGame calls it.
void registerResidentViews();
