package com.kv.config;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kv.test.LogFiles;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;

/**
 * The natives against emulated devices (the launcher's "devices" scenario): the maker's
 * printers with product ids 0x0001, 0x8000 and 0xFFFF, four virtual-COM devices, a USB
 * serial adapter and two serial8250 ports of which one has a UART.
 */
class NatDevicesTest {
    static final short MAKER = 0x7A5C;

    @Test
    void usbIdsKeepTheirSixteenBitsAsJavaShorts() {
        RetData result = nat.getUSBDevices();
        assertEquals(0, result.errorValue);
        Map<Short, String> serialByPid = new HashMap<>();
        for (USBDevice device : result.usbDeviceArray) {
            assertEquals(MAKER, device.VID);
            serialByPid.put(device.PID, device.SerialNumber);
        }
        assertEquals(Map.of((short) 1, "ZR-0001", (short) -32768, "ZR-8000", (short) -1, "ZR-FFFF"), serialByPid);
    }

    @Test
    void usbLogListsTheDevicesInArrayOrder() throws Exception {
        Path log = Path.of("RE_DEZUDuzIzeve.log");
        nat.SetLogVerbosity(1);
        RetData result = nat.getUSBDevices();
        nat.SetLogVerbosity(0);

        List<String> expected = new ArrayList<>(List.of("Begin", "Found 3 devices"));
        for (int i = 0; i < result.usbDeviceArray.length; i++) {
            USBDevice device = result.usbDeviceArray[i];
            expected.addAll(List.of("USB Printer " + i + ":", " VID=0x7A5C",
                    String.format(" PID=0x%04X", device.PID & 0xFFFF), " SN=" + device.SerialNumber));
        }
        expected.add("End");
        assertEquals(expected, LogFiles.of(log, "Java_com_kv_config_nat_getUSBDevices"));
    }

    @Test
    void virtualComDevicesComeInDirectoryOrderWithSafeTexts() throws Exception {
        Map<String, String> serialByEntry = Map.of("2-1", "VC-2-1", "2-2", "VC-2-2", "2-3", "VC-2-3", "2-4", "BAD?(");
        List<String> expected;
        try (Stream<Path> entries = Files.list(Path.of("/sys/bus/usb/devices"))) {
            expected = entries.map(p -> p.getFileName().toString()).filter(serialByEntry::containsKey)
                    .map(serialByEntry::get).collect(Collectors.toList());
        }

        RetData result = nat.getVirtualCOMPorts();

        assertEquals(0, result.errorValue);
        List<String> serials = new ArrayList<>();
        for (VirtualCOMDevice device : result.virtualCOMDeviceArray)
            serials.add(device.SerialNumber);
        assertEquals(expected, serials);
    }

    @Test
    void comPortsListTheAdapterThenTheSerial8250PortWithAUart() {
        RetData result = nat.getCOMPorts();
        assertEquals(0, result.errorValue);
        List<String> ports = new ArrayList<>();
        for (COMPort port : result.comPortArray)
            ports.add(port.Port);
        assertEquals(List.of("/dev/ttyUSB0", "/dev/ttyS91"), ports);
    }
}
