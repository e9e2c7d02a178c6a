/*
 * Brings the kit's singletons back to their starting state in one call, emptying some in place and
 * discarding others.
 */
#include "kit/TestHooks.h"

#include "kit/AdsHelper.h"
#include "kit/ComponentManager.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/MobileQQCenter.h"
#include "kit/NativeInvoker.h"
#include "kit/Pay.h"
#include "kit/PlatFormInfo.h"
#include "kit/UserCenter.h"

namespace kit::test {

void resetKit() {
    // Comes before the user centre is deleted, since that component's listeners on the bridge hold
    // its raw pointer.
    NativeInvoker::getInstance()->reset();
    PlatFormInfo::getInstance()->clear();
    QD::MarketChannelConfMgr::getInstance()->clear();
    QD::ComponentManager::resetInstance();
    Pay::resetInstance();
    UserCenterJavaStdImpl::resetInstance();
    QD::AdsHelper::resetInstance();
    MobileQQCenter::resetInstance();
}

}  // namespace kit::test
