package com.kv.config;

/** Without the field "SerialNumber". */
public class VirtualCOMDevice {
    public String Serial;
}
