package com.kv.services.nat;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import com.kv.test.NativeLog;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import org.junit.jupiter.api.io.TempDir;

/** Identifiers that name no port (outside 0 to 31, or an empty slot) are logged, never thrown. */
class NoPortTest {
    @TempDir
    Path dir;

    NativeLog log;

    @BeforeEach
    void setUp() throws Exception {
        log = NativeLog.into(dir);
    }

    @AfterEach
    void logOff() {
        nativef.SetLogType(0, false, null);
    }

    @ParameterizedTest
    @ValueSource(ints = {-1, 0, 31, 32, 40, Integer.MIN_VALUE})
    void portNativesOnlyLog(int id) throws Exception {
        nativef.CloseDevice(id);
        nativef.ClearPipeTX(id);
        nativef.ClearPipeRX(id);
        nativef.SetTimeoutTX(id, 250);
        nativef.SetTimeoutRX(id, -7);

        assertEquals(List.of("begin", "PortID not Available"), log.ofNative("CloseDevice"));
        assertEquals(List.of("Begin", "Port ID:" + id, "PortID not Available"), log.ofNative("ClearPipeTX"));
        assertEquals(List.of("Begin", "Port ID:" + id, "PortID not Available"), log.ofNative("ClearPipeRX"));
        assertEquals(List.of("Begin", "Set TX Timeout: 250", "Port ID:" + id, "PortID not Available"),
                log.ofNative("SetTimeoutTX"));
        assertEquals(List.of("Begin", "Set RX Timeout: -7", "Port ID:" + id, "PortID not Available"),
                log.ofNative("SetTimeoutRX"));
    }

    @ParameterizedTest
    @ValueSource(ints = {-1, 0, 32, 40})
    void writeLogsTheBytesBeforeFindingNoPort(int id) throws Exception {
        assertEquals(0, nativef.WriteToDevice(id, new byte[] {0x1B, 0x41, 0x25}));
        assertEquals(List.of("Begin", "Write 3 Bytes...", "Buffer to Write:", "Port ID:" + id, "PortID not Available"),
                log.ofNative("WriteToDevice"));
        String dump = "\t\t\t0000: 1B 41 25" + "   ".repeat(13) + "   .A.";
        assertEquals(dump, log.entries().get(log.entries().indexOf("[" + NativeLog.PREFIX + "WriteToDevice]Buffer to Write:") + 1));
    }

    @ParameterizedTest
    @ValueSource(ints = {-1, 0, 32, 40})
    void readReturnsNullWithoutException(int id) throws Exception {
        assertNull(nativef.ReadFromDevice(id, 10));
        assertEquals(List.of("Answer Size Expected: 10", "Port ID:" + id, "PortID not Available"),
                log.ofNative("ReadFromDevice"));
    }
}
