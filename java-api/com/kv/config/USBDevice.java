package com.kv.config;

/** A USB printer of the maker; the ids hold the 16 bits of the descriptor's unsigned ids. */
public class USBDevice {
    public short VID;
    public short PID;
    public String SerialNumber;

    public USBDevice() {
    }
}
