#pragma once

// Fills the framework's controller factories, installs every port with the game's own classes and
// registers the scenes that exist: the one place that does. Idempotent; the host calls it
// before the start hook, and so does the library's JNI_OnLoad.
void registerGame();
