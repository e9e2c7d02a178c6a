#include "progress/GuideController.h"

#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/SceneController.h"

GuideController::Links& GuideController::links()
{
    static Links links;
    return links;
}

void GuideController::init(const std::function<void(int)>& done)
{
    if (links().prepare) links().prepare();
    getGameView()->setNormalImgVisible(true);
    if (!Controllers::scene) {
        done(1);
        return;
    }
    Controllers::scene->loadMainScene([this, done] {
        getGameView()->setNormalImgVisible(false);
        if (links().runCurrentStep) links().runCurrentStep();
        done(0);
    });
}
