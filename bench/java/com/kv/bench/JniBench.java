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
 *       --out FILE --sink-port PORT [--smoke] [--filter REGEX]
 * </pre>
 *
 * TCP write: WriteToDevice of 64 KiB, 1 MiB and 16 MiB to the loopback sink on PORT, with
 * logging off and with logging type 2 into a temporary folder, alternating with the plain
 * C++ client (Baseline) sending the same bytes to the same sink.
 *
 * --smoke runs every benchmark once (and the logged TCP write only with the smallest job),
 * to show that the paths work; --filter runs only the benchmarks whose names match.
 */
public final class JniBench {
    private static final int[] JOB_SIZES = {64 << 10, 1 << 20, 16 << 20};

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
        if (out == null || sinkPort < 0)
            usage();

        Timer timer = smoke ? Timer.smoke(filter) : new Timer(0.5, 0.3, 5, filter);
        tcpWrite(timer, sinkPort, smoke);
        Files.writeString(out, timer.json());
    }

    private static void usage() {
        System.err.println("usage: JniBench --out FILE --sink-port PORT [--smoke] [--filter REGEX]");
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
        int plain = Baseline.connect(sinkPort);
        if (plain < 0)
            throw new IllegalStateException("cannot connect to the sink on port " + sinkPort);
        int port = nativef.OpenETHERNETDevice("127.0.0.1", sinkPort);
        try {
            for (int logType : new int[] {0, 2}) {
                nativef.SetLogType(logType, logType != 0, logDir.toString());
                for (int size : JOB_SIZES) {
                    if (smoke && logType != 0 && size != JOB_SIZES[0])
                        continue;  // a logged megabyte takes seconds
                    byte[] job = printJob(size);
                    timer.timeAgainst("tcp_write/jni_log" + logType + "/" + size, "tcp_write/plain_in_jvm/" + size,
                            size, () -> {
                                if (!Baseline.send(plain, size))
                                    throw new IllegalStateException("plain client: send failed");
                                return size;
                            }, () -> {
                                int written = nativef.WriteToDevice(port, job);
                                if (written != job.length)
                                    throw new IllegalStateException("WriteToDevice wrote " + written + " of " + size);
                                return written;
                            });
                }
            }
        } finally {
            nativef.SetLogType(0, false, "");
            nativef.CloseDevice(port);
            Baseline.close(plain);
            deleteTree(logDir);
        }
    }

    private static void deleteTree(Path dir) throws IOException {
        try (Stream<Path> paths = Files.walk(dir)) {
            for (Path p : paths.sorted(Comparator.reverseOrder()).toList())
                Files.delete(p);
        }
    }
}
