package com.kv.bench;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.regex.Pattern;

/**
 * Times operations the way the native benchmarks do and collects the results in Google
 * Benchmark's JSON shape, so that one report reads both. An operation first runs until
 * the JIT has settled, then in batches of at least the minimum time; the median batch
 * gives the time per operation. An operation timed against a baseline alternates with it
 * batch by batch, and the median of the batches' time ratios is recorded with it: on a
 * shared, noisy machine the ratio of neighbouring batches holds where absolute times move.
 */
final class Timer {
    /** One timed operation; the returned value is kept so that the JIT cannot drop the work. */
    interface Op {
        long run() throws Exception;
    }

    /** An operation of more than this is warm after one run and too slow for many batches. */
    private static final double LONG_OP_NS = 1e9;

    private final double warmupSeconds;
    private final double batchSeconds;
    private final int batches;
    private final Pattern filter;
    private final List<String> results = new ArrayList<>();
    static long sink;

    Timer(double warmupSeconds, double batchSeconds, int batches, Pattern filter) {
        this.warmupSeconds = warmupSeconds;
        this.batchSeconds = batchSeconds;
        this.batches = batches;
        this.filter = filter;
    }

    /** A timer that runs every operation exactly once: proves the paths work, measures nothing. */
    static Timer smoke(Pattern filter) {
        return new Timer(0, 0, 1, filter);
    }

    /** Times op and records it under name; bytesPerOp above 0 also records the throughput. */
    void time(String name, long bytesPerOp, Op op) throws Exception {
        if (!filter.matcher(name).find())
            return;
        int count = runFor(op, warmupSeconds) > LONG_OP_NS ? Math.min(batches, 3) : batches;
        double[] nsPerOp = new double[count];
        for (int b = 0; b < count; b++)
            nsPerOp[b] = runFor(op, batchSeconds);
        record(name, median(nsPerOp), bytesPerOp, "");
    }

    /**
     * Times op against baseline in alternating batches and records both, op with the
     * median ratio of its time to the baseline's.
     */
    void timeAgainst(String name, String baselineName, long bytesPerOp, Op baseline, Op op) throws Exception {
        timeAgainst(name, baselineName, bytesPerOp, () -> {}, baseline, () -> {}, op);
    }

    /**
     * As above, with a set-up that runs untimed before each batch of the baseline and of
     * the operation (a log type, for instance).
     */
    void timeAgainst(String name, String baselineName, long bytesPerOp, Runnable baselineSetUp, Op baseline,
            Runnable opSetUp, Op op) throws Exception {
        if (!filter.matcher(name).find())
            return;
        baselineSetUp.run();
        runFor(baseline, warmupSeconds);
        opSetUp.run();
        int count = runFor(op, warmupSeconds) > LONG_OP_NS ? Math.min(batches, 3) : batches;
        double[] baselineNs = new double[count];
        double[] opNs = new double[count];
        double[] ratios = new double[count];
        for (int b = 0; b < count; b++) {
            // Alternating the order cancels a drift of the machine's speed within a pair.
            if (b % 2 == 0) {
                baselineSetUp.run();
                baselineNs[b] = runFor(baseline, batchSeconds);
                opSetUp.run();
                opNs[b] = runFor(op, batchSeconds);
            } else {
                opSetUp.run();
                opNs[b] = runFor(op, batchSeconds);
                baselineSetUp.run();
                baselineNs[b] = runFor(baseline, batchSeconds);
            }
            ratios[b] = opNs[b] / baselineNs[b];
        }
        record(baselineName, median(baselineNs), bytesPerOp, "");
        record(name, median(opNs), bytesPerOp,
                String.format(Locale.ROOT, ", \"baseline\": \"%s\", \"time_ratio\": %.4f", baselineName, median(ratios)));
    }

    private void record(String name, double ns, long bytesPerOp, String extra) {
        StringBuilder entry = new StringBuilder(String.format(Locale.ROOT,
                "{\"name\": \"%s\", \"run_type\": \"iteration\", \"real_time\": %.3f, \"time_unit\": \"ns\"", name, ns));
        if (bytesPerOp > 0)
            entry.append(String.format(Locale.ROOT, ", \"bytes_per_second\": %.1f", bytesPerOp * 1e9 / ns));
        results.add(entry.append(extra).append('}').toString());
        System.err.printf(Locale.ROOT, "%-44s %16.1f ns%n", name, ns);
    }

    private static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        int n = sorted.length;
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    /** Runs op at least once and until seconds have passed; returns nanoseconds per run. */
    private static double runFor(Op op, double seconds) throws Exception {
        long budget = (long) (seconds * 1e9);
        long runs = 0;
        long batch = 1;
        long start = System.nanoTime();
        long elapsed;
        do {
            for (long i = 0; i < batch; i++)
                sink += op.run();
            runs += batch;
            elapsed = System.nanoTime() - start;
            if (elapsed < budget / 10)
                batch *= 2;
        } while (elapsed < budget);
        return (double) elapsed / runs;
    }

    /** The results as a Google Benchmark JSON document. */
    String json() {
        return "{\"benchmarks\": [\n  " + String.join(",\n  ", results) + "\n]}\n";
    }
}
