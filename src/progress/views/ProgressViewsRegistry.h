#pragma once

// Registers the achievement and task boxes and the tutorial overlay with the links that open
// them. Idempotent; registerProgress calls it.
void registerProgressViews();
