#include "progress/AchievementController.h"
