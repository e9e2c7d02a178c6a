package com.quandrel.component.notice;

import com.quandrel.wareloft.jvmtest.CallLog;

import java.util.Map;

/** Stands in for the app's local push and alarm tasks; a title "throw" makes it throw. */
public final class LocalPush {
    private LocalPush() {}

    public static void addPushTask(Map<String, String> map) {
        if ("throw".equals(map.get("title"))) throw new IllegalArgumentException("push refused");
        CallLog.add("LocalPush.addPushTask", map);
    }

    public static void addAlarmTask(Map<String, String> map) {
        CallLog.add("LocalPush.addAlarmTask", map);
    }

    public static void cancelAll(Map<String, String> map) {
        CallLog.add("LocalPush.cancelAll", map);
    }
}
