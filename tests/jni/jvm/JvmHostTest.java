import com.vorx.qe.glorp.BridgeProbe;
import com.vorx.qe.glorp.Marbleglen;
import com.vorx.qe.glorp.MarbleglenRenderer;

import java.nio.charset.StandardCharsets;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

// Drives the game's native side the way an Android activity does, on one
// renderer thread: frames, taps, the Back key, pause and resume, a new surface
// size and a re-created surface, reading each frame's pixels back. The screens
// must follow as they do in the headless host: play opens the login screen,
// Back closes it, Back on the title opens the exit prompt and Back again
// closes it, and the title draws the same picture before and after.
public class JvmHostTest {
    private static int passed = 0, failed = 0;
    private static ExecutorService engine;
    private static int width = 540, height = 960;

    private static void check(String what, boolean ok, String detail) {
        if (ok) {
            passed++;
            System.out.println("ok: " + what);
        } else {
            failed++;
            System.out.println("FAILED: " + what + "\n  " + detail);
        }
    }

    private static <T> T onEngine(Callable<T> task) throws Exception {
        return engine.submit(task).get(60, TimeUnit.SECONDS);
    }

    // Frames for about `millis` of real time, at the renderer's usual pace.
    private static void frames(long millis) throws Exception {
        final long end = System.nanoTime() + millis * 1_000_000L;
        while (System.nanoTime() < end) {
            boolean running = onEngine(MarbleglenRenderer::nativeRender);
            if (!running) throw new IllegalStateException("the game ended");
            Thread.sleep(16);
        }
    }

    private static int[] pixels() throws Exception {
        final int[] frame = new int[width * height];
        boolean read = onEngine(() -> MarbleglenRenderer.nativeReadPixels(frame));
        if (!read) throw new IllegalStateException("the frame could not be read");
        return frame;
    }

    private static String dump() throws Exception {
        return new String(onEngine(BridgeProbe::treeDump), StandardCharsets.UTF_8);
    }

    private static boolean shows(String type) throws Exception {
        return dump().contains("\"type\" : \"" + type + "\"");
    }

    private static void tapDesign(float x, float y) throws Exception {
        final float[] p = onEngine(() -> BridgeProbe.designToPixel(x, y));
        onEngine(() -> {
            MarbleglenRenderer.nativeTouchesBegin(0, p[0], p[1]);
            return MarbleglenRenderer.nativeRender();
        });
        onEngine(() -> {
            MarbleglenRenderer.nativeTouchesEnd(0, p[0], p[1]);
            return MarbleglenRenderer.nativeRender();
        });
    }

    private static boolean back() throws Exception {
        return onEngine(() -> MarbleglenRenderer.nativeKeyDown(4));
    }

    // The title's sky and logo move all the time; the grass at the bottom
    // (the lowest seventh of the screen) stands still, and every popup dims it.
    private static int bandStart() {
        return width * (height * 6 / 7);
    }

    // The share of the band's pixels that differ between two frames of the same size.
    private static double bandDifference(int[] a, int[] b) {
        int differing = 0;
        for (int i = bandStart(); i < a.length; i++)
            if (a[i] != b[i]) differing++;
        return (double) differing / (a.length - bandStart());
    }

    // The share of the band's pixels that are mostly green: the title's grass, undimmed.
    private static double bandGreen(int[] frame) {
        int green = 0;
        for (int i = bandStart(); i < frame.length; i++) {
            final int r = (frame[i] >> 16) & 0xff, g = (frame[i] >> 8) & 0xff, b = frame[i] & 0xff;
            if (g > 120 && g > r + 30 && g > b + 30) green++;
        }
        return (double) green / (frame.length - bandStart());
    }

    private static int distinctColours(int[] frame) {
        return (int) java.util.Arrays.stream(frame).distinct().count();
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary(args.length > 0 ? args[0] : "marbleglen_jvm_probe");
        Marbleglen.install();
        engine = Executors.newSingleThreadExecutor(r -> {
            Thread t = new Thread(r, "GLThread");
            t.setDaemon(true); // a failed check must not leave the JVM waiting on it
            return t;
        });
        Marbleglen.engineThread = engine;

        onEngine(() -> {
            BridgeProbe.useResources(System.getenv("MARBLEGLEN_RESOURCE_DIR"));
            MarbleglenRenderer.nativeInit(width, height);
            return null;
        });
        check("a key other than Back goes back to the activity", !onEngine(() -> MarbleglenRenderer.nativeKeyDown(24)),
              "volume-up was taken by the game");

        // The play button appears once the title has loaded its pictures: tap
        // it until the login screen opens.
        boolean login = false;
        for (int attempt = 0; attempt < 40 && !login; attempt++) {
            frames(500);
            tapDesign(330, 313);
            frames(1300);
            login = shows("DengluLayer");
        }
        check("a tap on play opened the login screen", login, "no DengluLayer in " + dump());
        final int[] loginFrame = pixels();

        check("the game took Back", back(), "nativeKeyDown(4) answered false");
        frames(600);
        check("Back closed the login screen", !shows("DengluLayer"), "still open");
        final int[] title = pixels();
        check("the title is a picture, not a blank surface", distinctColours(title) > 50 && bandGreen(title) > 0.8,
              distinctColours(title) + " colours, " + bandGreen(title) + " of the grass green");
        check("the login screen dimmed the title", bandDifference(title, loginFrame) > 0.5,
              "only " + bandDifference(title, loginFrame) + " of the grass differs");

        back();
        frames(600);
        check("Back on the title opened the exit prompt", shows("ExitLayer"), "no ExitLayer");
        final int[] prompt = pixels();
        check("the exit prompt dimmed the title", bandDifference(title, prompt) > 0.5,
              "only " + bandDifference(title, prompt) + " of the grass differs");
        back();
        frames(600);
        check("a second Back closed the exit prompt", !shows("ExitLayer"), "still open");
        final int[] afterPrompt = pixels();
        check("the title looks as before the prompt", bandDifference(title, afterPrompt) < 0.01,
              bandDifference(title, afterPrompt) + " of the grass differs");

        // Paused, the activity draws nothing and input is dropped; resumed,
        // the same scene goes on.
        onEngine(() -> {
            MarbleglenRenderer.nativeOnPause();
            MarbleglenRenderer.nativeKeyDown(4);
            MarbleglenRenderer.nativeOnResume();
            return null;
        });
        frames(600);
        final int[] resumed = pixels();
        check("Back while paused did nothing and the title came back",
              !shows("ExitLayer") && bandDifference(title, resumed) < 0.01,
              "after resuming: " + bandDifference(title, resumed) + " of the grass differs");

        // A new surface size: the same screen, drawn at the new size.
        width = 720;
        height = 1280;
        onEngine(() -> {
            MarbleglenRenderer.nativeOnSurfaceChanged(width, height);
            return null;
        });
        frames(300);
        final int[] larger = pixels();
        check("the resized surface shows the title", distinctColours(larger) > 50 && bandGreen(larger) > 0.8,
              distinctColours(larger) + " colours, " + bandGreen(larger) + " of the grass green");
        tapDesign(330, 313);
        frames(1300);
        check("play works at the new size", shows("DengluLayer"), "no DengluLayer");
        back();
        frames(600);

        // A touch the system cancels (a gesture took it) is not a tap.
        final float[] play = onEngine(() -> BridgeProbe.designToPixel(330, 313));
        onEngine(() -> {
            MarbleglenRenderer.nativeTouchesBegin(0, play[0], play[1]);
            MarbleglenRenderer.nativeRender();
            MarbleglenRenderer.nativeTouchesMove(new int[] {0}, new float[] {play[0] + 2}, new float[] {play[1]});
            MarbleglenRenderer.nativeRender();
            MarbleglenRenderer.nativeTouchesCancel(new int[] {0}, new float[] {play[0] + 2}, new float[] {play[1]});
            return MarbleglenRenderer.nativeRender();
        });
        frames(1300);
        check("a cancelled touch on play opened nothing", !shows("DengluLayer"), "the login screen opened");

        // The surface is lost and re-created (the app was in the background):
        // textures come back and the picture is the same.
        final int[] before = pixels();
        onEngine(() -> {
            MarbleglenRenderer.nativeInit(width, height);
            return null;
        });
        frames(300);
        final int[] recreated = pixels();
        check("the re-created surface draws the same title", bandDifference(before, recreated) < 0.01,
              bandDifference(before, recreated) + " of the grass differs");

        engine.shutdown();
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
