package com.vorx.qe.glorp;

// Test-side natives that make the game call its host the way its screens do,
// and report what the game's notification centre delivered.
public class BridgeProbe {
    public static native void observeSignIns();
    public static native void showLoading(String message);
    public static native void hideLoading();
    public static native void toast(String message);
    public static native void signIn(boolean weibo, int entryPoint);
    public static native void share();
    // The notifications seen, each as "name@engine" or "name@other-thread".
    public static native String notificationsSeen();
    public static native String runningLayer();
    // Reads the game's resources from this folder.
    public static native void useResources(String folder);
    // The running scene's node tree as the automation's dump writes it (JSON, UTF-8).
    public static native byte[] treeDump();
    // A design point (origin bottom-left) in surface pixels (origin top-left), as {x, y}.
    public static native float[] designToPixel(float x, float y);
}
