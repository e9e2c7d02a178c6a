package com.quandrel.wareloft.jvmtest;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/** The static calls the native side made into the project's stand-in classes, in arrival order. */
public final class CallLog {
    private static final List<String> calls = new ArrayList<>();

    private CallLog() {}

    /** "Class.method key=value;key=value", the map in key order. */
    public static synchronized void add(String where, Map<String, String> map) {
        StringBuilder line = new StringBuilder(where);
        line.append(' ');
        boolean first = true;
        for (Map.Entry<String, String> e : new TreeMap<>(map).entrySet()) {
            if (!first) line.append(';');
            line.append(e.getKey()).append('=').append(e.getValue());
            first = false;
        }
        calls.add(line.toString());
    }

    public static synchronized void add(String line) {
        calls.add(line);
    }

    /** The calls so far, and forgets them. */
    public static synchronized String[] take() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }
}
