#include "netkit/NetkitRegistry.h"

#include "netkit/WeakClient.h"
#include "netkit/WeakPackageManger.h"

void registerNetkit() {
    // The game server hears the package record's version once the updater has loaded it.
    WeakClient::setVersionSource([] { return WeakPackageManger::getInstance()->getPackageInfo().versionCode; });
}
