package com.kv.services.nat;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kv.test.NativeLog;
import java.nio.file.Path;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * USB printing from Java through the real libusb, beside the emulated devices that
 * usb_jvm_testbed sets up: the loop-back printer "JVM-ECHO-1", which answers every write
 * with the same bytes, and the virtual-COM device "jvm-vcom-1" with its tty "ttyKV0".
 */
class UsbPrintingTest {
    @TempDir
    Path dir;

    NativeLog log;

    @BeforeEach
    void logOn() throws Exception {
        log = NativeLog.into(dir);
    }

    @AfterEach
    void logOff() {
        nativef.SetLogType(0, false, null);
    }

    @Test
    void jobGoesOutAndTheAnswerComesBackByteForByte() throws Exception {
        byte[] job = new byte[2500];
        int[] expected = new int[job.length];
        for (int i = 0; i < job.length; i++) {
            job[i] = (byte) (i * 7 + 1);
            expected[i] = job[i] & 0xFF;
        }
        int id = nativef.OpenUSBPrinterFromSN("jvm-echo-1");
        try {
            assertEquals(job.length, nativef.WriteToDevice(id, job));
            assertArrayEquals(expected, nativef.ReadFromDevice(id, job.length));
        } finally {
            nativef.CloseDevice(id);
        }
        assertTrue(log.ofNative("OpenUSBPrinterFromSN").contains("Open USB DEVICE USB SN:JVM-ECHO-1"));
    }

    @Test
    void absentPrinterThrowsTheSearchReason() {
        Exception e = assertThrows(Exception.class, () -> nativef.OpenUSBPrinterFromSN("no-such-printer"));
        assertTrue(e.getMessage().startsWith("Couldn't find the device with SN=NO-SUCH-PRINTER: "), e.getMessage());
    }

    @Test
    void virtualComPrinterIsFoundByItsSerialNumber() throws Exception {
        assertEquals("/dev/ttyKV0", nativef.GetComPortFromUSBSN("JVM-VCOM-1"));
        Exception e = assertThrows(Exception.class, () -> nativef.GetComPortFromUSBSN("JVM-ECHO-1"));
        assertEquals("Device not found!", e.getMessage());
    }
}
