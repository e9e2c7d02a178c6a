#pragma once

#include "tower/HouseInfo.h"
