package com.kv.config;

/** The natives, for a Java side that lacks members the library looks up. */
public class nat {
    static {
        System.load(System.getProperty("portscout.library"));
    }

    public static native RetData getUSBDevices();

    public static native RetData getCOMPorts();

    public static native RetData getVirtualCOMPorts();

    public static native RetData getAPIVersion();
}
