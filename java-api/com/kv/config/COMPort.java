package com.kv.config;

/** A serial port by its device path. */
public class COMPort {
    public String Port;

    public COMPort() {
    }
}
