package com.kv.bench;

/**
 * Baselines that run inside the JVM, loaded from the library file named by the system
 * property "bench.baseline.library".
 */
final class Baseline {
    static {
        System.load(System.getProperty("bench.baseline.library"));
    }

    private Baseline() {}

    /** A plain C++ client socket connected to 127.0.0.1:port, or -1. */
    static native int connect(int port);

    /** Sends the print job of this size (the bytes of JniBench.printJob) in 1000-byte sends. */
    static native boolean send(int socket, int size);

    static native void close(int socket);

    /** One direct fribidi_log2vis call on the receipt line of this length; true on success. */
    static native boolean reorderDirect(int length);
}
