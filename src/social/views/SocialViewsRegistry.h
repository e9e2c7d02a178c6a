#pragma once

// Registers the social boxes, the login and friend-tower scenes and the friend UI, and fills the
// social controller's links to them. Idempotent; registerGame calls it.
void registerSocialViews();
