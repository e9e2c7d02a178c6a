#include "commerce/MallController.h"

MallController::Links& MallController::links()
{
    static Links links;
    return links;
}

void MallController::init(const std::function<void(int)>& done)
{
    if (links().initPackages) links().initPackages();
    done(0);
    if (links().initPurchases) links().initPurchases();
}
