package com.kv.config;

/** A network printer that answered the discovery query. */
public class ETHDevice {
    public String IPAddress;
    public String DeviceName;

    public ETHDevice() {
    }
}
