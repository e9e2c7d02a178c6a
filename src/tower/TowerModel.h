#pragma once

#include "framework/NotificationManager.h"

class BuildingInfo;

// The tower of the loaded save; Models::building is this same pointer. The tower library sits
// below the player's models, so it reads the tower here and the rest of the account through its
// ports (PlayerAccount, ResidentRegister).
struct TowerModel {
    static inline BuildingInfo* building = nullptr;
};

template <typename T>
void postStatus(T code, typename NotificationImpl<T>::Sender sender,
                const typename NotificationImpl<T>::Payload& data = typename NotificationImpl<T>::Payload{}) {
    NotificationManager::getInstance()->getImpl(code)->post(code, sender, data);
}
