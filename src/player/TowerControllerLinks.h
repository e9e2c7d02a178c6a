#pragma once

// Gives the floor and resident controllers the human-resources model of the model registry.
// Called with the registry's other links (Models::linkTower).
void linkTowerControllers();
