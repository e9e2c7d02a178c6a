#include "netkit/NetkitRegistry.h"

void registerNetkit() {}
