package com.kv.config;

/**
 * Hands records straight to the result builder, through a test-only library named by the
 * system property "portscout.fillerprobe": network device records, whose scan has no
 * native yet. Texts are raw bytes, as a datagram would carry them.
 */
public class FillerProbe {
    static {
        System.load(System.getProperty("portscout.fillerprobe"));
    }

    public static native RetData ethDevices(byte[][] ipAddresses, byte[][] deviceNames);
}
