#pragma once

// The mall, gift, recharge-prompt and daily-reward boxes and the links that reach them.
// Idempotent: a box type registered before keeps its first factory.
void registerCommerceBoxes();
