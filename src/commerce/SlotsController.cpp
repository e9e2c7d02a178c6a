#include "commerce/SlotsController.h"
