#include "player/UIController.h"

#include "kit/NativeInvoker.h"

void UIController::clickItem(int item, void*)
{
    if (item == kBackItem) NativeInvoker::getInstance()->invokeNativeAsync("backClick", nullptr);
}
