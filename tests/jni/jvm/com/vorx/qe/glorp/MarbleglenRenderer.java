package com.vorx.qe.glorp;

// The host's renderer: it calls nativeInit when its drawing surface is created.
public class MarbleglenRenderer {
    public static native void nativeInit(int width, int height);
}
