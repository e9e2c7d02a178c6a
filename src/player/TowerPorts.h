#pragma once

// The player's models answer the tower's ports: its account and its register of hired residents.
void installTowerPorts();
