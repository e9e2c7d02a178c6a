#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/JavaPeer.h"

namespace host {

using PrintLine = std::function<void(const std::string& line)>;

// The Java side as the host plays it: fixed answers to the synchronous questions of the launch,
// a completed ad for every "showAds" and a successful "payOnPayFinish" for every "payPay", each
// on later frames; "backClick" (the back key on the main screen) is answered with the question an
// app would ask, printed. Every message that crosses is printed: "java< " what the game sends, "java> "
// what Java sends. An empty printer prints nothing and plays the same.
std::shared_ptr<engine::InProcessJavaPeer> makeGameJava(PrintLine print);

// A bridge message from Java: {"eventName":..,"state":0,"data":..,"invokeId":..}.
std::string javaMessage(const std::string& event, const std::string& data, int invokeId);
// Prints (unless print is empty) and hands a message to the bridge as Java's entry point does (to
// the main thread).
void fromJava(const PrintLine& print, const std::string& text);

// The device id the Java side reports for the device a writable folder stands for: made at random
// on first use and kept in the folder ("host-device-id"), so it stays across launches. A folder
// saved in before it had one gets one too: the game server signs in no device without an id.
std::string deviceIdOf(const std::string& writableFolder);

}  // namespace host
