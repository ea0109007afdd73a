package com.vorx.qe.glorp;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;

// The host activity as the game's native side sees it: rtnActivity and the six
// host methods. Each call is recorded with its arguments. A sign-in succeeds at
// once and, as the real activity does, hands its success to the engine's thread
// before calling the native entry point that the argument chose.
public class Marbleglen {
    private static Marbleglen activity;
    public static ExecutorService engineThread;
    public final List<String> calls = new ArrayList<>();

    public static Object rtnActivity() {
        return activity;
    }

    public static Marbleglen install() {
        activity = new Marbleglen();
        return activity;
    }

    public void showDialog(String message) { calls.add("showDialog " + message); }
    public void hideDialog() { calls.add("hideDialog"); }
    public void makeTextFun(String message) { calls.add("makeTextFun " + message); }
    public void shareOnWechatMoments() { calls.add("shareOnWechatMoments"); }

    public void authSinaWeibo(int entryPoint) {
        calls.add("authSinaWeibo " + entryPoint);
        engineThread.execute(() -> {
            if (entryPoint == 1) weiboLoginSucceed(); else weiboLoginSucceed2();
        });
    }

    public void authWeChat(int entryPoint) {
        calls.add("authWeChat " + entryPoint);
        engineThread.execute(() -> {
            if (entryPoint == 1) wechatLoginSucceed(); else wechatLoginSucceed2();
        });
    }

    public native void weiboLoginSucceed();
    public native void wechatLoginSucceed();
    public native void weiboLoginSucceed2();
    public native void wechatLoginSucceed2();
}
