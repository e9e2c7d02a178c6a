package com.quandrel.component.jni;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The Java half of the message bridge, as the project's JVM tests play it: every text the native
 * side sends is recorded in arrival order, synchronous calls are answered from a table keyed by
 * the whole text's event name, and texts go the other way through the native methods.
 */
public final class NativeInvoker {
    private static final NativeInvoker INSTANCE = new NativeInvoker();

    private final List<String> records = new ArrayList<>();
    private final Map<String, String> syncAnswers = new HashMap<>();

    public static NativeInvoker getInstance() {
        return INSTANCE;
    }

    public void invokeAsyncByCpp(String text) {
        record("async", text);
    }

    public String invokeSyncByCpp(String text) {
        record("sync", text);
        synchronized (this) {
            for (Map.Entry<String, String> e : syncAnswers.entrySet()) {
                if (text.contains("\"eventName\":\"" + e.getKey() + "\"")) return e.getValue();
            }
        }
        return null;
    }

    public void invokeCppAsyncCallback(String text) {
        record("answer", text);
    }

    private void record(String kind, String text) {
        if (text != null && text.contains("\"throw\"")) {
            throw new IllegalStateException("asked to throw: " + kind);
        }
        synchronized (this) {
            records.add(kind + " " + text);
        }
    }

    public synchronized void setSyncAnswer(String eventName, String answer) {
        syncAnswers.put(eventName, answer);
    }

    /** The recorded texts, each "kind text", and forgets them. */
    public synchronized String[] takeRecords() {
        String[] out = records.toArray(new String[0]);
        records.clear();
        return out;
    }

    public static native void javaInvokeCppAsync(String text);

    public static native void cppInvokeJavaAsyncCallback(String text);

    public static native String javaInvokeCppSync(String text);
}
