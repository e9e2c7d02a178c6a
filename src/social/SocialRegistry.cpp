#include "social/SocialRegistry.h"

void registerSocial() {}
