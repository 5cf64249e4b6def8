package com.kv.services.nat;

/**
 * The printer service's view of the printer library: every native it declares, loaded
 * from the library file named by the system property "printerbridge.library".
 */
public class nativef {
    static {
        System.load(System.getProperty("printerbridge.library"));
    }

    public static native void SetLogType(int logType, boolean enable, String folder);

    public static native int OpenUSBPrinterFromSN(String serialNumber) throws Exception;

    public static native int OpenRS232Device(String port, int baudRate, Object unused, int flowControl,
            boolean virtualPort) throws Exception;

    public static native int OpenRS232DeviceWithSettings(String port, int baudRate, Object unused, int flowControl,
            boolean virtualPort, int settings) throws Exception;

    public static native int OpenETHERNETDevice(String host, int tcpPort) throws Exception;

    public static native void CloseDevice(int portId);

    public static native void ClearPipeTX(int portId);

    public static native void ClearPipeRX(int portId);

    public static native void SetTimeoutTX(int portId, int milliseconds);

    public static native void SetTimeoutRX(int portId, int milliseconds);

    public static native String GetComPortFromUSBSN(String serialNumber) throws Exception;

    public static native int WriteToDevice(int portId, byte[] data) throws Exception;

    public static native int[] ReadFromDevice(int portId, int expectedSize) throws Exception;

    public static native long[] ReverseTextRWC(long[] cells);

    public static native long[] ReverseTextRWCWordMode(long[] cells);

    public static native boolean CharAvailable(int character, int codePage, int fontWidth, int fontHeight);

    public static native int[] GetFontDrawBuffer(int character, int codePage, int fontWidth, int fontHeight,
            byte[] metrics, int justification);
}
