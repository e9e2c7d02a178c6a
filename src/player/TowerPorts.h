#pragma once

// The player's models answer the tower's ports: its account, payments included, and its register of hired residents.
void installTowerPorts();
