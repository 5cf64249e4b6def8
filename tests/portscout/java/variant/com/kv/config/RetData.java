package com.kv.config;

/** A result class without "Set_usbDeviceArray" and without anything about serial ports. */
public class RetData {
    public final int errorValue;
    public String strData1;

    public RetData(int errorValue) {
        this.errorValue = errorValue;
    }

    public void Set_strData1(String value) {
        strData1 = value;
    }

    public void Set_virtualCOMDeviceArray(VirtualCOMDevice[] value) {
    }
}
