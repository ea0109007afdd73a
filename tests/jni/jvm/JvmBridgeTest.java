import com.vorx.qe.glorp.BridgeProbe;
import com.vorx.qe.glorp.Marbleglen;
import com.vorx.qe.glorp.MarbleglenRenderer;

import java.util.Arrays;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

// Loads the game's native library into a real JVM, opens the title through the
// renderer entry on an engine thread, and has the game show a loading dialog, a
// toast, both sign-ins at both entry points and a share. The host must see each
// call with its arguments, and every sign-in notification must arrive on the
// engine's thread.
public class JvmBridgeTest {
    private static int passed = 0, failed = 0;

    private static void check(String what, boolean ok, String detail) {
        if (ok) {
            passed++;
            System.out.println("ok: " + what);
        } else {
            failed++;
            System.out.println("FAILED: " + what + "\n  " + detail);
        }
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary(args.length > 0 ? args[0] : "marbleglen_jvm_probe");
        Marbleglen host = Marbleglen.install();
        ExecutorService engine = Executors.newSingleThreadExecutor(r -> new Thread(r, "GLThread"));
        Marbleglen.engineThread = engine;

        engine.submit(() -> {
            MarbleglenRenderer.nativeInit(1080, 1920);
            BridgeProbe.observeSignIns();
            BridgeProbe.showLoading("正在登录...");
            BridgeProbe.hideLoading();
            BridgeProbe.toast("修改成功 ★ 🐉");
            BridgeProbe.signIn(true, 1);
            BridgeProbe.signIn(false, 1);
            BridgeProbe.signIn(true, 2);
            BridgeProbe.signIn(false, 2);
            BridgeProbe.share();
        }).get(60, TimeUnit.SECONDS);
        // The sign-in successes were queued behind the task above; this one runs after them.
        String seen = engine.submit(BridgeProbe::notificationsSeen).get(60, TimeUnit.SECONDS);
        String layer = engine.submit(BridgeProbe::runningLayer).get(60, TimeUnit.SECONDS);
        engine.shutdown();

        check("the renderer entry opened the title", layer.equals("MenuGameScene"), "running layer: " + layer);
        List<String> expected = Arrays.asList("showDialog 正在登录...", "hideDialog", "makeTextFun 修改成功 ★ 🐉",
                "authSinaWeibo 1", "authWeChat 1", "authSinaWeibo 2", "authWeChat 2", "shareOnWechatMoments");
        check("the host saw every call with its arguments", host.calls.equals(expected),
                "expected " + expected + "\n  got      " + host.calls);
        String expectedSeen = "weiboLoginSucceed@engine,weixinLoginSucceed@engine,"
                + "weiboLoginSucceed2@engine,weixinLoginSucceed2@engine";
        check("each sign-in posted its notification on the engine's thread", seen.equals(expectedSeen),
                "expected " + expectedSeen + "\n  got      " + seen);
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
