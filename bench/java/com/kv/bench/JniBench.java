package com.kv.bench;

import com.kv.services.nat.nativef;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.regex.Pattern;
import java.util.stream.Stream;

/**
 * The JNI side of the benchmarks: times the printer natives as the printer service calls
 * them. Results go to the file given with --out in Google Benchmark's JSON shape.
 *
 * <pre>
 *   java -Dprinterbridge.library=... -cp ... com.kv.bench.JniBench
 *       --out FILE [--sink-port PORT] [--smoke] [--filter REGEX]
 * </pre>
 *
 * TCP write: WriteToDevice of 1 KiB and 30 KiB (receipts), 64 KiB, 1 MiB and 16 MiB to the
 * loopback sink on PORT with logging off, alternating with the plain C++ client (Baseline)
 * sending the same bytes to the same sink; CComPortEth::Write called directly (Baseline)
 * against the plain client the same way; and WriteToDevice of 1 KiB, 30 KiB and 1 MiB with
 * logging type 2 (into a temporary folder) alternating with WriteToDevice with logging off.
 * Without --sink-port the TCP write is left out.
 *
 * Reordering: ReverseTextRWC and ReverseTextRWCWordMode on the receipt line of 40
 * characters and on the 4,000-character line (the native benchmarks time the same lines),
 * alternating with direct fribidi_log2vis calls made through one bare native call
 * (Baseline): on the whole line, and on just the words that word mode reorders.
 *
 * Glyphs: GetFontDrawBuffer over every glyph of each font in turn, metrics carried along,
 * alternating with CFntMngr::GetFontDrawBuffer called through one bare native call.
 *
 * JNI overhead: CharAvailable with an unsupported code page (the native does no more than
 * log and compare) against a Java static method with the same parameters that the JIT is
 * told not to inline (-XX:CompileCommand=dontinline,com/kv/bench/JniBench.javaCharAvailable).
 *
 * --smoke runs every benchmark once (and the logged TCP write only with the smallest job),
 * to show that the paths work; --filter runs only the benchmarks whose names match.
 */
public final class JniBench {
    private static final int[] JOB_SIZES = {1 << 10, 30 << 10, 64 << 10, 1 << 20, 16 << 20};
    private static final int[] LOGGED_JOB_SIZES = {1 << 10, 30 << 10, 1 << 20};
    /** The native benchmarks' receipt line (ReceiptLine.h). */
    private static final String RECEIPT_LINE =
            "\u062e\u0628\u0632 \u0639\u0631\u0628\u064a \u0643\u0628\u064a\u0631 (2 x 3.50) ...... 7.00 \u0631.\u0633";
    private static final int[] LINE_LENGTHS = {40, 4000};
    private static final int[] FONT_WIDTHS = {10, 13, 18, 24};
    private static final int CODE_PAGE_ARABIC = 1256;
    private static final int CODE_PAGE_UNSUPPORTED = 437;

    public static void main(String[] args) throws Exception {
        Path out = null;
        int sinkPort = -1;
        boolean smoke = false;
        Pattern filter = Pattern.compile("");
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--out" -> out = Path.of(args[++i]);
                case "--sink-port" -> sinkPort = Integer.parseInt(args[++i]);
                case "--smoke" -> smoke = true;
                case "--filter" -> filter = Pattern.compile(args[++i]);
                default -> usage();
            }
        }
        if (out == null)
            usage();

        Timer timer = smoke ? Timer.smoke(filter) : new Timer(0.5, 0.3, 5, filter);
        if (sinkPort >= 0)
            tcpWrite(timer, sinkPort, smoke);
        reorder(timer);
        glyphs(timer);
        jniOverhead(timer);
        Files.writeString(out, timer.json());
    }

    private static void usage() {
        System.err.println("usage: JniBench --out FILE [--sink-port PORT] [--smoke] [--filter REGEX]");
        System.exit(2);
    }

    /** The same bytes as the native benchmarks' PrintJob. */
    static byte[] printJob(int size) {
        byte[] job = new byte[size];
        for (int i = 0; i < size; i++)
            job[i] = (byte) (i % 251);
        return job;
    }

    private static void tcpWrite(Timer timer, int sinkPort, boolean smoke) throws Exception {
        Path logDir = Files.createTempDirectory("printerbridge-bench-log");
        String logFolder = logDir.toString();
        int plain = Baseline.connect(sinkPort);
        if (plain < 0 || !Baseline.portConnect(sinkPort))
            throw new IllegalStateException("cannot connect to the sink on port " + sinkPort);
        int port = nativef.OpenETHERNETDevice("127.0.0.1", sinkPort);
        try {
            nativef.SetLogType(0, false, logFolder);
            for (int size : JOB_SIZES) {
                byte[] job = printJob(size);
                Timer.Op plainSend = () -> {
                    if (!Baseline.send(plain, size))
                        throw new IllegalStateException("plain client: send failed");
                    return size;
                };
                timer.timeAgainst("tcp_write/jni_log0/" + size, "tcp_write/plain_in_jvm/" + size, size, plainSend,
                        () -> writeToDevice(port, job));
                timer.timeAgainst("tcp_write/port_log0/" + size, "tcp_write/plain_beside_port/" + size, size,
                        plainSend, () -> {
                            if (!Baseline.portWrite(size))
                                throw new IllegalStateException("CComPortEth::Write failed");
                            return size;
                        });
            }
            for (int size : LOGGED_JOB_SIZES) {
                if (smoke && size != LOGGED_JOB_SIZES[0])
                    continue;  // a logged megabyte took seconds before the dump was batched
                byte[] job = printJob(size);
                timer.timeAgainst("tcp_write/jni_log2/" + size, "tcp_write/jni_log0_beside_log2/" + size, size,
                        () -> nativef.SetLogType(0, false, logFolder), () -> writeToDevice(port, job),
                        () -> nativef.SetLogType(2, true, logFolder), () -> writeToDevice(port, job));
            }
        } finally {
            nativef.SetLogType(0, false, "");
            nativef.CloseDevice(port);
            Baseline.close(plain);
            deleteTree(logDir);
        }
    }

    static int writeToDevice(int port, byte[] job) throws Exception {
        int written = nativef.WriteToDevice(port, job);
        if (written != job.length)
            throw new IllegalStateException("WriteToDevice wrote " + written + " of " + job.length);
        return written;
    }

    /** The receipt line repeated to length characters, as text cells with attribute bits. */
    static long[] lineCells(int length) {
        long[] cells = new long[length];
        for (int i = 0; i < length; i++)
            cells[i] = RECEIPT_LINE.charAt(i % RECEIPT_LINE.length()) | ((long) (i % 7) << 16);
        return cells;
    }

    private static void reorder(Timer timer) throws Exception {
        for (int length : LINE_LENGTHS) {
            long[] cells = lineCells(length);
            timer.timeAgainst("reorder/jni/" + length, "reorder/direct_in_jvm/" + length, 0,
                    () -> Baseline.reorderDirect(length) ? 1 : 0, () -> nativef.ReverseTextRWC(cells).length);
            timer.timeAgainst("reorder_words/jni/" + length, "reorder_words/direct_in_jvm/" + length, 0,
                    () -> Baseline.reorderWordsDirect(length) ? 1 : 0,
                    () -> nativef.ReverseTextRWCWordMode(cells).length);
        }
    }

    private static void glyphs(Timer timer) throws Exception {
        for (int width : FONT_WIDTHS) {
            int[] font = java.util.stream.IntStream.range(0, 0x10000)
                    .filter(c -> nativef.CharAvailable(c, CODE_PAGE_ARABIC, width, 24)).toArray();
            byte[] metrics = {-1, -1, -1, -1, 0, 0};
            Cycle direct = new Cycle(font);
            Cycle jni = new Cycle(font);
            timer.timeAgainst("glyph/jni/" + width, "glyph/direct_in_jvm/" + width, 0,
                    () -> Baseline.glyphDirect(direct.next(), width),
                    () -> nativef.GetFontDrawBuffer(jni.next(), CODE_PAGE_ARABIC, width, 24, metrics, 0).length);
        }
    }

    /** Characters in turn, from the first again after the last. */
    private static final class Cycle {
        private final int[] characters;
        private int next;

        Cycle(int[] characters) {
            this.characters = characters;
        }

        int next() {
            int c = characters[next];
            next = next + 1 == characters.length ? 0 : next + 1;
            return c;
        }
    }

    /** What a Java caller pays for a call that does about as little as CharAvailable's native. */
    static boolean javaCharAvailable(int character, int codePage, int fontWidth, int fontHeight) {
        return codePage == CODE_PAGE_ARABIC && fontWidth == 10 && fontHeight == 24 && character > 0;
    }

    private static void jniOverhead(Timer timer) throws Exception {
        int[] character = {0};
        timer.timeAgainst("jni/char_available", "jni/java_call", 0,
                () -> javaCharAvailable(++character[0], CODE_PAGE_UNSUPPORTED, 10, 24) ? 1 : 0,
                () -> nativef.CharAvailable(++character[0], CODE_PAGE_UNSUPPORTED, 10, 24) ? 1 : 0);
    }

    private static void deleteTree(Path dir) throws IOException {
        try (Stream<Path> paths = Files.walk(dir)) {
            for (Path p : paths.sorted(Comparator.reverseOrder()).toList())
                Files.delete(p);
        }
    }
}
