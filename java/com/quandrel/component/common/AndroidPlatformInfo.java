package com.quandrel.component.common;

public final class AndroidPlatformInfo {
    private AndroidPlatformInfo() {}

    public static native void setInfo(String key, String value);
}
