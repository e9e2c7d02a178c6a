// The library's exported Java entry points: each converts its Java strings and calls the plain
// C++ function that does the work.
#include "jni/JniJavaPeer.h"
#include "kit/JavaEntries.h"

#include <jni.h>

using jnibridge::toJava;
using jnibridge::toUtf8;

extern "C" {

// The JVM links a native method by this exported name, which spells out the Java package, class
// and method, so a rename on one side must be matched on the other. A null text arrives as an
// empty string.
JNIEXPORT void JNICALL Java_com_quandrel_component_jni_NativeInvoker_javaInvokeCppAsync(JNIEnv* env, jobject,
                                                                                        jstring text) {
    kit::java::javaInvokeCppAsync(toUtf8(env, text));
}

// Runs on the Java thread that made the call, as the other entries do; no thread switch happens
// here.
JNIEXPORT void JNICALL Java_com_quandrel_component_jni_NativeInvoker_cppInvokeJavaAsyncCallback(JNIEnv* env, jobject,
                                                                                                jstring text) {
    kit::java::cppInvokeJavaAsyncCallback(toUtf8(env, text));
}

// The answer is a new local reference that the JVM frees after the return. If the string cannot be
// made, toJava has already cleared the exception, so Java receives a plain null.
JNIEXPORT jstring JNICALL Java_com_quandrel_component_jni_NativeInvoker_javaInvokeCppSync(JNIEnv* env, jobject,
                                                                                          jstring text) {
    return toJava(env, kit::java::javaInvokeCppSync(toUtf8(env, text)));
}

JNIEXPORT void JNICALL Java_com_quandrel_component_marketchannel_MarketChannelJniIniter_setupConfig(JNIEnv* env,
                                                                                                    jobject,
                                                                                                    jstring name,
                                                                                                    jstring value) {
    kit::java::marketChannelSetupConfig(toUtf8(env, name), toUtf8(env, value));
}

// A null key or value becomes "", so the C++ side cannot tell it from an empty one.
JNIEXPORT void JNICALL Java_com_quandrel_component_common_AndroidPlatformInfo_setInfo(JNIEnv* env, jobject, jstring key,
                                                                                      jstring value) {
    kit::java::platformInfoSetInfo(toUtf8(env, key), toUtf8(env, value));
}

}  // extern "C"
