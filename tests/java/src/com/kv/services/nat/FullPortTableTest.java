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

/** A 33rd open while 32 ports are open: the one test of this class owns the whole port table. */
class FullPortTableTest {
    @TempDir
    Path dir;

    @Test
    void openBeyondThirtyTwoPortsThrowsAndClosesTheNewConnection() throws Exception {
        NativeLog log = NativeLog.into(dir);
        try (PrinterEmulator printer = PrinterEmulator.start()) {
            for (int expected = 0; expected < 32; expected++)
                assertEquals(expected, nativef.OpenETHERNETDevice("127.0.0.1", printer.port()));

            log.clear();
            Exception e = assertThrows(Exception.class, () -> nativef.OpenETHERNETDevice("127.0.0.1", printer.port()));
            assertEquals("ERROR: No free Port ID, 32 ports are open!", e.getMessage());
            List<String> lines = log.ofNative("OpenETHERNETDevice");
            assertEquals(List.of("ERROR: No free Port ID, 32 ports are open!", "Exit For Exception"),
                    lines.subList(lines.size() - 2, lines.size()));
            // The refused port's connection is closed, not left open behind Java's back.
            printer.awaitEnd(32);

            // Every registered port still works under its own identifier.
            nativef.WriteToDevice(31, new byte[] {'Z'});
            assertArrayEquals(new byte[] {'Z'}, printer.awaitReceived(31, 1));

            nativef.CloseDevice(7);
            assertEquals(7, nativef.OpenETHERNETDevice("127.0.0.1", printer.port()));
        }
    }
}
