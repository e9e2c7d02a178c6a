#include "commerce/CommerceRegistry.h"

void registerCommerce() {}
