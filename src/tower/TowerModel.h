#pragma once

#include <cstdint>

#include "framework/NotificationManager.h"

class BuildingInfo;

// The tower of the loaded save; Models::building is this same pointer. The tower library sits
// below the player's models, so it reads the tower here and the rest of the account through its
// ports (PlayerAccount, ResidentRegister).
struct TowerModel {
    static inline BuildingInfo* building = nullptr;
};

// Small integers travel in the data word of a post.
inline void* statusWord(std::intptr_t value) { return reinterpret_cast<void*>(value); }
inline std::intptr_t statusValue(void* data) { return reinterpret_cast<std::intptr_t>(data); }

template <typename T>
void postStatus(T code, void* sender, void* data = nullptr) {
    NotificationManager::getInstance()->getImpl(code)->post(code, sender, data);
}
