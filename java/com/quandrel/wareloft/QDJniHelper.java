package com.quandrel.wareloft;

import com.quandrel.wareloft.jvmtest.CallLog;

import java.util.Map;

/** Answers the native side's map calls with one text, through the native cb on a Java thread. */
public final class QDJniHelper {
    private QDJniHelper() {}

    /** Answers with the map's "text" from a new Java thread and waits for it. */
    public static void echo(final Map<String, String> map) throws InterruptedException {
        CallLog.add("QDJniHelper.echo", map);
        Thread t = new Thread(() -> cb(map.get("text")), "jni-helper-answer");
        t.start();
        t.join();
    }

    /** Sends a text to the native side from a new Java thread, whether or not it waits for one. */
    public static void answerFromThread(final String text) throws InterruptedException {
        Thread t = new Thread(() -> cb(text), "jni-helper-late");
        t.start();
        t.join();
    }

    public static native void cb(String text);
}
