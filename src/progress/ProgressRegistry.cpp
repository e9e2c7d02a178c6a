#include "progress/ProgressRegistry.h"

void registerProgress() {}
