#pragma once

#include <functional>
#include <vector>

#include "kit/periphery/LocalNotification.h"

// The local reminders handed to the platform when the game leaves the screen.
namespace LocalReminders {

constexpr const char* kLargeIcon = "ic_notice_large";
constexpr const char* kSmallIcon = "ic_notice_small";

// The whole background step: the interval and next-morning reminders (once the tables are
// loaded), then the tower's.
void enterBackground();
// The interval reminders and the one for 08:00 of the next day.
std::vector<LocalNotificationData> buildFixedReminders();
// The tower's reminders: sales, the warehouse, a decoration. Empty without a player model.
std::vector<LocalNotificationData> buildTowerReminders();
// SceneController::runLocalNotification: hands the tower's reminders over while the notice switch
// is on.
void runLocalNotification();

// Where the lists go: the kit's local-notification service unless a test listens.
using Sink = std::function<void(const std::vector<LocalNotificationData>&)>;
void setSink(Sink sink);

// Seconds from the local time of day (hours, minutes) to 08:00 of the next day.
int secondsToNextMorning(int hour, int minute);

}  // namespace LocalReminders
