package com.kv.config;

/**
 * The configuration tool's view of the discovery library: every native it declares, loaded
 * from the library file named by the system property "portscout.library".
 */
public class nat {
    static {
        System.load(System.getProperty("portscout.library"));
    }

    public static native RetData getUSBDevices();

    public static native RetData getETHDevices(int searchTimeout);

    public static native RetData getCOMPorts();

    public static native RetData getVirtualCOMPorts();

    public static native RetData SetLogVerbosity(int logVerbosity);

    public static native RetData Init(int logVerbosity);

    public static native RetData DeInit();

    public static native RetData getAPIVersion();
}
