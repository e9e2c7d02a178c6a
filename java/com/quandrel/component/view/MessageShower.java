package com.quandrel.component.view;

import com.quandrel.wareloft.jvmtest.CallLog;

import java.util.Map;

/** Stands in for the app's toast: records the message; a message "throw" makes it throw. */
public final class MessageShower {
    private MessageShower() {}

    public static void showToastMessage(Map<String, String> map) {
        if ("throw".equals(map.get("message"))) throw new IllegalStateException("toast refused");
        CallLog.add("MessageShower.showToastMessage", map);
    }
}
