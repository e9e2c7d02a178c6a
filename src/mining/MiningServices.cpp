/*
 * Answers the friends request locally, handing the model a null JSON value before done runs.
 */
#include "mining/MiningServices.h"

#include "mining/MiningInfo.h"
#include "player/Models.h"

void NullMiningServices::getFriendsMiningSnapshot(const std::function<void()>& done) {
    if (Models::mining) Models::mining->setFriendsMiner(rapidjson::Value());
    if (done) done();
}
