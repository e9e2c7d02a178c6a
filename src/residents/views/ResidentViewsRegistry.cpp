#include "residents/views/ResidentViewsRegistry.h"

void registerResidentViews() {}
