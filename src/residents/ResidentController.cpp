#include "residents/ResidentController.h"
