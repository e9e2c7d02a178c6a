package com.quandrel.component.marketchannel;

public final class MarketChannelJniIniter {
    private MarketChannelJniIniter() {}

    public static native void setupConfig(String name, String value);
}
