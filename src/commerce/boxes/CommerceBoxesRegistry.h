#pragma once

// The mall, gift, recharge-prompt and daily-reward boxes, registered with the box factories.
// Idempotent: a box type registered before keeps its first factory.
void registerCommerceBoxes();
