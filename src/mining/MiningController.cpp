#include "mining/MiningController.h"
