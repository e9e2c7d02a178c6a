// Entry points of the kit's view helpers and offer wall.
#include "jni/JniJavaPeer.h"
#include "kit/periphery/ViewComponent.h"

#include <jni.h>

extern "C" {

// Runs the pending call-back on the Java thread that answers.
JNIEXPORT void JNICALL Java_com_quandrel_wareloft_QDJniHelper_cb(JNIEnv* env, jobject, jstring text) {
    QDJniHelper::cb(jnibridge::toUtf8(env, text));
}

// Spent points need nothing from the native side.
JNIEXPORT void JNICALL Java_com_quandrel_wareloft_addons_offerwall_OfferWallCommon_consumePoints(JNIEnv*, jobject) {}

}  // extern "C"
