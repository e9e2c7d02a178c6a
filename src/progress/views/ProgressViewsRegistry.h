#pragma once

// Registers the achievement and task boxes and the tutorial overlay with the box factories that open
// them. Idempotent; registerProgress calls it.
void registerProgressViews();
