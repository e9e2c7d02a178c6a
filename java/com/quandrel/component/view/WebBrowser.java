package com.quandrel.component.view;

import com.quandrel.wareloft.jvmtest.CallLog;

import java.util.Map;

/** Stands in for the app's browser and store pages. */
public final class WebBrowser {
    private WebBrowser() {}

    public static void showWebBrowser(Map<String, String> map) {
        CallLog.add("WebBrowser.showWebBrowser", map);
    }

    public static void showMarket(Map<String, String> map) {
        CallLog.add("WebBrowser.showMarket", map);
    }
}
