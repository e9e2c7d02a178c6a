package com.quandrel.wareloft.addons.offerwall;

import com.quandrel.wareloft.jvmtest.CallLog;

/** Stands in for the app's offer wall; a wall named "throw" makes it throw. */
public final class OfferWallCommon {
    private OfferWallCommon() {}

    public static void consumeAllBalance() {
        CallLog.add("OfferWallCommon.consumeAllBalance");
    }

    public static void openWall(String text) {
        if ("throw".equals(text)) throw new IllegalStateException("wall refused");
        CallLog.add("OfferWallCommon.openWall " + text);
    }

    /** The native side is told of spent points; it does nothing with them. */
    public static native void consumePoints();
}
