package com.kv.config;

import static java.nio.charset.StandardCharsets.ISO_8859_1;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

/** Network device records turned into the Java result. */
class EthResultTest {
    static byte[] bytes(String text) {
        return text.getBytes(ISO_8859_1);
    }

    static List<String> pairs(RetData result) {
        List<String> out = new ArrayList<>();
        for (ETHDevice device : result.ethDeviceArray)
            out.add(device.IPAddress + " " + device.DeviceName);
        return out;
    }

    @Test
    void devicesKeepTheRecordOrder() {
        RetData result = FillerProbe.ethDevices(new byte[][] {bytes("10.0.0.7"), bytes("10.0.0.3")},
                new byte[][] {bytes("PRN7"), bytes("")});
        assertEquals(0, result.errorValue);
        assertEquals(1, result.setterCalls);
        assertEquals(List.of("10.0.0.7 PRN7", "10.0.0.3 "), pairs(result));
    }

    @Test
    void noDevicesGiveAnEmptyArray() {
        RetData result = FillerProbe.ethDevices(new byte[0][], new byte[0][]);
        assertEquals(0, result.ethDeviceArray.length);
        assertEquals(1, result.setterCalls);
    }

    @Test
    void namesThatAreNotUtf8ArriveWithQuestionMarks() {
        RetData result = FillerProbe.ethDevices(new byte[][] {bytes("10.0.0.9")},
                new byte[][] {{'P', (byte) 0xFF, 'R', (byte) 0xC3, (byte) 0xA9, (byte) 0xF0, (byte) 0x9F, (byte) 0x98,
                        (byte) 0x80, (byte) 0xC0, (byte) 0x80}});
        assertEquals(List.of("10.0.0.9 P?R\u00e9??????"), pairs(result));
    }
}
