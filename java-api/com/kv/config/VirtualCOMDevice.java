package com.kv.config;

/** A USB device served by the virtual-COM driver. */
public class VirtualCOMDevice {
    public String SerialNumber;

    public VirtualCOMDevice() {
    }
}
