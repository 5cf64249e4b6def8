package com.kv.config;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import java.util.HashSet;
import java.util.Set;
import org.junit.jupiter.api.Test;

/**
 * 130 printers and 130 virtual-COM devices (the launcher's "many" scenario): each result
 * holds the first 128, built without running out of local references (-Xcheck:jni would
 * complain).
 */
class NatManyDevicesTest {
    @Test
    void usbResultHolds128DistinctPrinters() {
        Set<String> serials = new HashSet<>();
        for (USBDevice device : nat.getUSBDevices().usbDeviceArray) {
            assertNotNull(device);
            serials.add(device.SerialNumber);
        }
        assertEquals(128, serials.size());
    }

    @Test
    void virtualComResultHolds128DistinctDevices() {
        Set<String> serials = new HashSet<>();
        for (VirtualCOMDevice device : nat.getVirtualCOMPorts().virtualCOMDeviceArray) {
            assertNotNull(device);
            serials.add(device.SerialNumber);
        }
        assertEquals(128, serials.size());
    }
}
