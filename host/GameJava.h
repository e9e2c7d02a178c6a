#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/JavaPeer.h"

namespace host {

using PrintLine = std::function<void(const std::string& line)>;

// The Java side as the host plays it: fixed answers to the synchronous questions of the launch,
// a completed ad for every "showAds" and a successful "payOnPayFinish" for every "payPay", each
// on later frames. Every message that crosses is printed: "java< " what the game sends, "java> "
// what Java sends.
std::shared_ptr<engine::InProcessJavaPeer> makeGameJava(PrintLine print);

// A bridge message from Java: {"eventName":..,"state":0,"data":..,"invokeId":..}.
std::string javaMessage(const std::string& event, const std::string& data, int invokeId);
// Prints and hands a message to the bridge as Java's entry point does (to the main thread).
void fromJava(const PrintLine& print, const std::string& text);

}  // namespace host
