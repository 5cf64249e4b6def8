package com.kv.services.nat;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kv.test.NativeLog;
import com.kv.test.PrinterEmulator;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The clear and time-out natives on an open TCP port. */
class PortSettingsTest {
    @TempDir
    Path dir;

    @Test
    void clearAndTimeOutNativesLogTheirStepsAndLeaveTheConnectionAlone() throws Exception {
        NativeLog log = NativeLog.into(dir);
        try (PrinterEmulator printer = PrinterEmulator.start()) {
            int id = nativef.OpenETHERNETDevice("127.0.0.1", printer.port());
            nativef.WriteToDevice(id, new byte[] {'a'});
            printer.awaitReceived(0, 1);
            log.clear();

            nativef.ClearPipeTX(id);
            nativef.ClearPipeRX(id);
            nativef.SetTimeoutTX(id, 250);
            nativef.SetTimeoutRX(id, 4000);

            assertEquals(List.of("Begin", "Port ID:" + id, "End"), log.ofNative("ClearPipeTX"));
            assertEquals(List.of("Begin", "Port ID:" + id, "End"), log.ofNative("ClearPipeRX"));
            assertEquals(List.of("Begin", "Set TX Timeout: 250", "Port ID:" + id, "End"), log.ofNative("SetTimeoutTX"));
            assertEquals(List.of("Begin", "Set RX Timeout: 4000", "Port ID:" + id, "End"), log.ofNative("SetTimeoutRX"));

            nativef.WriteToDevice(id, new byte[] {'b'});
            assertArrayEquals(new byte[] {'a', 'b'}, printer.awaitReceived(0, 2));
            assertEquals(1, printer.connectionCount());
        }
    }
}
