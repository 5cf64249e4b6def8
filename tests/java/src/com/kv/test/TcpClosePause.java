package com.kv.test;

/**
 * How long the printer library's TCP port pauses in every close: 2 s in the shipped library.
 * The library that most test classes load is linked with a shorter pause, which the test
 * registration names in the system property "test.tcpClosePauseMs"; WriteToDeviceTest loads
 * the shipped library and proves the real pause.
 */
public final class TcpClosePause {
    public static final String PROPERTY = "test.tcpClosePauseMs";
    public static final long REAL_MS = 2000;

    private TcpClosePause() {}

    public static long millis() {
        return Long.getLong(PROPERTY, REAL_MS);
    }
}
