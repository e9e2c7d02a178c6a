/*
 * Gives each link one function-local static slot, returned by reference so that setting and
 * calling use the same object. The run functions test their slot first; clickUIItem and guideView
 * have none, so their callers must test for an empty link themselves.
 */
#include "framework/ViewLinks.h"

std::function<void(int, void*)>& ViewLinks::clickUIItem() {
    static std::function<void(int, void*)> link;
    return link;
}

std::function<void(void*)>& ViewLinks::checkGuide() {
    static std::function<void(void*)> link;
    return link;
}

std::function<engine::Node*()>& ViewLinks::guideView() {
    static std::function<engine::Node*()> link;
    return link;
}

void ViewLinks::runCheckGuide(void* target) {
    if (auto& link = checkGuide()) link(target);
}

std::function<void()>& ViewLinks::guideCovered() {
    static std::function<void()> link;
    return link;
}

void ViewLinks::runGuideCovered() {
    if (auto& link = guideCovered()) link();
}

std::function<void()>& ViewLinks::guideUncovered() {
    static std::function<void()> link;
    return link;
}

void ViewLinks::runGuideUncovered() {
    if (auto& link = guideUncovered()) link();
}
