package com.kv.config;

/** One discovery result: an error value and a text or an array of found devices. */
public class RetData {
    public final int errorValue;
    public String strData1;
    public USBDevice[] usbDeviceArray;
    public VirtualCOMDevice[] virtualCOMDeviceArray;
    public ETHDevice[] ethDeviceArray;
    public COMPort[] comPortArray;
    /** How many setters the library called, so that a test sees a setter called once. */
    public int setterCalls;

    public RetData(int errorValue) {
        this.errorValue = errorValue;
    }

    public void Set_strData1(String value) {
        strData1 = value;
        setterCalls++;
    }

    public void Set_usbDeviceArray(USBDevice[] value) {
        usbDeviceArray = value;
        setterCalls++;
    }

    public void Set_virtualCOMDeviceArray(VirtualCOMDevice[] value) {
        virtualCOMDeviceArray = value;
        setterCalls++;
    }

    public void Set_ethDeviceArray(ETHDevice[] value) {
        ethDeviceArray = value;
        setterCalls++;
    }

    public void Set_comPortArray(COMPort[] value) {
        comPortArray = value;
        setterCalls++;
    }
}
