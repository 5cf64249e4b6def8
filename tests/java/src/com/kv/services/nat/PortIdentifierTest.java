package com.kv.services.nat;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.kv.test.NativeLog;
import com.kv.test.PrinterEmulator;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Port identifiers in a fresh process: the one test of this class owns the whole port table. */
class PortIdentifierTest {
    @TempDir
    Path dir;

    @Test
    void opensGetTheLowestFreeSlotAndCloseDeviceFreesIt() throws Exception {
        NativeLog log = NativeLog.into(dir);
        try (PrinterEmulator printer = PrinterEmulator.start()) {
            for (int expected = 0; expected < 3; expected++)
                assertEquals(expected, nativef.OpenETHERNETDevice("127.0.0.1", printer.port()));

            // A failed open leaves the table as it was.
            assertThrows(Exception.class, () -> nativef.OpenETHERNETDevice("x".repeat(300), printer.port()));

            log.clear();
            nativef.CloseDevice(1);
            assertEquals(List.of("begin", "end"), log.ofNative("CloseDevice"));
            printer.awaitEnd(1);

            log.clear();
            nativef.CloseDevice(1);
            assertEquals(List.of("begin", "PortID not Available"), log.ofNative("CloseDevice"));

            assertEquals(1, nativef.OpenETHERNETDevice("127.0.0.1", printer.port()));
            assertEquals(3, nativef.OpenETHERNETDevice("127.0.0.1", printer.port()));

            // Each identifier names its own connection: the reused slot holds the fourth one.
            nativef.WriteToDevice(1, new byte[] {'B'});
            nativef.WriteToDevice(2, new byte[] {'C'});
            assertArrayEquals(new byte[] {'B'}, printer.awaitReceived(3, 1));
            assertArrayEquals(new byte[] {'C'}, printer.awaitReceived(2, 1));
        }
    }
}
