package com.quandrel.wareloft.webview;

import com.quandrel.wareloft.jvmtest.CallLog;

/** Stands in for a web-view activity: the native side names this class at run time. */
public final class WebViewActivity {
    private WebViewActivity() {}

    public static void displayWebView(int x, int y, int width, int height) {
        CallLog.add("WebViewActivity.displayWebView " + x + "," + y + "," + width + "," + height);
    }

    public static void updateURL(String url) {
        CallLog.add("WebViewActivity.updateURL " + url);
    }

    public static void updateURLWithPost(String url, String data) {
        CallLog.add("WebViewActivity.updateURLWithPost " + url + " " + data);
    }

    public static void removeWebView() {
        CallLog.add("WebViewActivity.removeWebView");
    }
}
