/*
 * Keeps one shared set of links, created on first use.
 */
#include "player/views/avatar/AvatarBoxLinks.h"

AvatarBoxLinks& AvatarBoxLinks::get() {
    static AvatarBoxLinks links;
    return links;
}
