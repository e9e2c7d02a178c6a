#pragma once

// Registers the avatar, new-player avatar and dress boxes (idempotent).
void registerAvatarBoxes();
