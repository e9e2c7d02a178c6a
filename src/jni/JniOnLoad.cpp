#include "engine/Log.h"
#include "framework/AppDelegate.h"
#include "jni/JniJavaPeer.h"
#include "social/GameRegistry.h"

#include <jni.h>

#include <memory>

// Runs on the Java thread that loads the library, before any call to Java: the game's start hook
// makes the application object, and from here on every text the bridge sends goes to this VM.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    engine::logTag(engine::LogLevel::Debug, "main", "libwareloft loaded");
    registerGame();
    AppDelegate::startHook(std::make_shared<jnibridge::JniJavaPeer>(vm));
    return JNI_VERSION_1_4;
}
