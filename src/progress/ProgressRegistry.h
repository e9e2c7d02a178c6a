#pragma once

// Fills the registries and installs the ports through which the lower folders reach the achievements, tasks, tutorial and reminders.
// Idempotent; registerGame calls it.
void registerProgress();
