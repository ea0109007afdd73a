package com.vorx.qe.glorp;

// The host's renderer: the natives an activity calls on its renderer thread.
// Input is queued onto that thread too (the engine runs on one thread).
public class MarbleglenRenderer {
    // The drawing surface was created (again, after it was lost) with this size in pixels.
    public static native void nativeInit(int width, int height);
    public static native void nativeOnSurfaceChanged(int width, int height);
    // One frame; false once the game has ended.
    public static native boolean nativeRender();
    // Touches in surface pixels, origin top-left, with Android's pointer ids.
    public static native void nativeTouchesBegin(int id, float x, float y);
    public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);
    public static native void nativeTouchesEnd(int id, float x, float y);
    public static native void nativeTouchesCancel(int[] ids, float[] xs, float[] ys);
    // True when the game handled the key (KEYCODE_BACK, 4).
    public static native boolean nativeKeyDown(int keyCode);
    public static native void nativeOnPause();
    public static native void nativeOnResume();
    // The last frame as 0xAARRGGBB, rows from the top; false when the array is too small.
    public static native boolean nativeReadPixels(int[] pixels);
}
