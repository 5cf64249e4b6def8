package com.kv.config;

public class USBDevice {
    public short VID;
    public short PID;
    public String SerialNumber;
}
