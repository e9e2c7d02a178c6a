package com.quandrel.wareloft.jvmtest;

import com.quandrel.component.common.AndroidPlatformInfo;
import com.quandrel.component.jni.NativeInvoker;
import com.quandrel.component.marketchannel.MarketChannelJniIniter;

import java.util.HashMap;
import java.util.Map;

/** What the JVM test asks the Java side to do, on Java's own threads. */
public final class Driver {
    private static final Map<String, String> lastMap = new HashMap<>();
    private static String lastStatic = "";

    private Driver() {}

    public static void load(String library) {
        System.load(library);
    }

    /** Sends each text as an asynchronous message from a new Java thread and waits for it. */
    public static void sendFromThread(final String[] texts) throws InterruptedException {
        Thread t = new Thread(() -> {
            for (String text : texts) NativeInvoker.javaInvokeCppAsync(text);
        }, "bridge-sender");
        t.start();
        t.join();
    }

    /** Sends each answer from a new Java thread and waits for it. */
    public static void answerFromThread(final String[] texts) throws InterruptedException {
        Thread t = new Thread(() -> {
            for (String text : texts) NativeInvoker.cppInvokeJavaAsyncCallback(text);
        }, "bridge-answerer");
        t.start();
        t.join();
    }

    /** A synchronous message from a new Java thread; its answer. */
    public static String syncFromThread(final String text) throws InterruptedException {
        final String[] answer = new String[1];
        Thread t = new Thread(() -> answer[0] = NativeInvoker.javaInvokeCppSync(text), "bridge-sync");
        t.start();
        t.join();
        return answer[0];
    }

    public static void setupConfig(String name, String value) {
        MarketChannelJniIniter.setupConfig(name, value);
    }

    public static void setInfo(String key, String value) {
        AndroidPlatformInfo.setInfo(key, value);
    }

    /** A static method of the shape the kit's map calls use. */
    public static synchronized void takeMap(Map<String, String> map) {
        lastMap.clear();
        lastMap.putAll(map);
        lastStatic = "map " + map.size();
    }

    public static synchronized void takeArgs(String text, int number) {
        lastStatic = text + "|" + number;
    }

    public static synchronized void throwing(String text) {
        throw new IllegalArgumentException(text);
    }

    public static synchronized String lastMapValue(String key) {
        String v = lastMap.get(key);
        return v == null ? "<none>" : v;
    }

    public static synchronized String lastStatic() {
        return lastStatic;
    }
}
