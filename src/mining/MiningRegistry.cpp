#include "mining/MiningRegistry.h"

void registerMining() {}
