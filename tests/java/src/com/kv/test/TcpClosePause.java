package com.kv.test;

/**
 * How long the printer library's TCP port pauses in every close: 2 s, unless the test
 * registration shortened it for this JVM through the environment variable the library
 * reads (every class but WriteToDeviceTest, which proves the real pause).
 */
public final class TcpClosePause {
    public static final String VARIABLE = "PRINTERBRIDGE_TCP_CLOSE_PAUSE_MS";
    public static final long REAL_MS = 2000;

    private TcpClosePause() {}

    public static long millis() {
        String value = System.getenv(VARIABLE);
        return value == null || value.isEmpty() ? REAL_MS : Long.parseLong(value);
    }
}
