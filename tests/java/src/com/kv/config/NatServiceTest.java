package com.kv.config;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;

import com.kv.test.LogFiles;
import com.sun.security.auth.module.UnixSystem;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The natives on a machine without USB devices or serial ports (an empty emulated sysfs):
 * their results and what they log. The log goes to the working directory, which the test
 * launcher makes fresh for this class.
 */
class NatServiceTest {
    static final Path LOG = Path.of("RE_DEZUDuzIzeve.log");
    static final String STARS = "*".repeat(41);
    static final String BANNER_VERSION = "            SO Version: 0.08";

    @BeforeEach
    void logOffAndFileGone() throws Exception {
        nat.SetLogVerbosity(0);
        Files.deleteIfExists(LOG);
    }

    static List<String> log(String nativeName) throws Exception {
        return LogFiles.of(LOG, "Java_com_kv_config_nat_" + nativeName);
    }

    @Test
    void apiVersionIsTheResultText() {
        RetData result = nat.getAPIVersion();
        assertEquals(0, result.errorValue);
        assertEquals("0.08", result.strData1);
        assertEquals(1, result.setterCalls);
    }

    @Test
    void deInitReturnsOnlyTheErrorValueAndLogsNothingWhileOff() {
        RetData result = nat.DeInit();
        assertEquals(0, result.errorValue);
        assertEquals(0, result.setterCalls);
        assertFalse(Files.exists(LOG));
    }

    @Test
    void initWithoutLoggingReturnsTheLogFolderAndWritesNothing() {
        RetData result = nat.Init(0);
        assertEquals(0, result.errorValue);
        assertEquals("./", result.strData1);
        assertEquals(1, result.setterCalls);
        assertFalse(Files.exists(LOG));
    }

    @Test
    void scansThatFindNothingGiveEmptyArrays() {
        RetData usb = nat.getUSBDevices();
        RetData vcom = nat.getVirtualCOMPorts();
        RetData com = nat.getCOMPorts();
        assertEquals(List.of(0, 0, 0), List.of(usb.errorValue, vcom.errorValue, com.errorValue));
        assertEquals(List.of(0, 0, 0), List.of(usb.usbDeviceArray.length, vcom.virtualCOMDeviceArray.length,
                com.comPortArray.length));
        assertEquals(List.of(1, 1, 1), List.of(usb.setterCalls, vcom.setterCalls, com.setterCalls));
        assertNull(usb.strData1);
    }

    @Test
    void scansLogTheirCountOfZero() throws Exception {
        nat.SetLogVerbosity(1);
        nat.getUSBDevices();
        nat.getVirtualCOMPorts();
        nat.getCOMPorts();
        assertEquals(List.of("Begin", "Found 0 devices", "End"), log("getUSBDevices"));
        assertEquals(List.of("Begin", "Found 0 USB VCOM Devices", "End"), log("getVirtualCOMPorts"));
        assertEquals(List.of("Begin", "Found 0 COM Ports", "End"), log("getCOMPorts"));
    }

    @Test
    void switchingTheLogOnWritesThePathAndTheBannerButNoBegin() throws Exception {
        RetData result = nat.SetLogVerbosity(1);
        assertEquals(0, result.errorValue);
        assertEquals(0, result.setterCalls);
        String n = "[Java_com_kv_config_nat_SetLogVerbosity]";
        assertEquals(List.of("[SetLogEnable]./RE_DEZUDuzIzeve.log", n + STARS, n + BANNER_VERSION, n + STARS,
                n + "End"), LogFiles.entries(LOG));

        nat.SetLogVerbosity(0);
        assertEquals(List.of(STARS, BANNER_VERSION, STARS, "End", "Begin"), log("SetLogVerbosity"));
    }

    @Test
    void initWritesTheBannerWithTheRootLineBeforeBegin() throws Exception {
        String rootLine = new UnixSystem().getUid() == 0 ? "            ROOT" : "            NOT ROOT";
        nat.Init(1);
        String n = "[Java_com_kv_config_nat_Init]";
        assertEquals(List.of("[SetLogEnable]./RE_DEZUDuzIzeve.log", n + STARS, n + BANNER_VERSION, n + rootLine,
                n + STARS, n + "Begin", n + "End"), LogFiles.entries(LOG));
    }
}
