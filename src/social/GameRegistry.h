#pragma once

// Fills the framework's controller factories and links with the game's own classes, and
// registers the scenes that exist. Idempotent; the host calls it before the launch, and the
// library loaded by Java runs it when it is loaded.
void registerGame();
