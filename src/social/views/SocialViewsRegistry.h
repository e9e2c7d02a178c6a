#pragma once

// Registers the social boxes, the login and friend-tower scenes and the friend UI. Idempotent;
// registerGame calls it.
void registerSocialViews();
