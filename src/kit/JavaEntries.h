#pragma once

#include <string>

// What the Java side calls, as plain functions: the JNI entry points in src/jni convert their Java
// strings and call these; the host and the tests call them directly to play Java. Any thread.
namespace kit::java {

// NativeInvoker.javaInvokeCppAsync: handed to the main thread.
void javaInvokeCppAsync(std::string text);
// NativeInvoker.cppInvokeJavaAsyncCallback: handed to the main thread.
void cppInvokeJavaAsyncCallback(std::string text);
// NativeInvoker.javaInvokeCppSync: answered on the calling thread.
std::string javaInvokeCppSync(const std::string& text);
// MarketChannelJniIniter.setupConfig: the first value of a name wins.
void marketChannelSetupConfig(const std::string& name, const std::string& value);
// AndroidPlatformInfo.setInfo: the last value wins.
void platformInfoSetInfo(const std::string& key, const std::string& value);

}  // namespace kit::java
