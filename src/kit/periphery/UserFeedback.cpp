/*
 * Builds the single feedback component when it is first asked for.
 */
#include "kit/periphery/UserFeedback.h"

UserFeedback* UserFeedback::INSTANCE = nullptr;

UserFeedback* UserFeedback::getInstance() {
    if (!INSTANCE) INSTANCE = new UserFeedback();
    return INSTANCE;
}
