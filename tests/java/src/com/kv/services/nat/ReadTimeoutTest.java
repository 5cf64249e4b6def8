package com.kv.services.nat;

import static com.kv.test.PrinterEmulator.after;
import static com.kv.test.PrinterEmulator.answer;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kv.test.EmulatedPrinterCase;
import com.kv.test.TcpClosePause;
import java.util.List;
import org.junit.jupiter.api.Test;

/** ReadFromDevice when the printer stays silent: each failed read throws and closes the port (with its pause). */
class ReadTimeoutTest extends EmulatedPrinterCase {
    private static final byte[] REQUEST = {0x10, 0x04, 0x01};

    @Test
    void silentPrinterThrowsThePortsReasonClosesAndTheNextWriteReconnects() throws Exception {
        int id = openAndRequest(REQUEST);
        Exception e = assertThrows(Exception.class, () -> nativef.ReadFromDevice(id, 5));
        assertEquals(Exception.class, e.getClass());
        assertEquals("Read Error (Device Error)", e.getMessage());
        assertEquals(List.of("Answer Size Expected: 5", "Port ID:" + id, "ERROR: Read Error(Read Error (Device Error))!",
                "Exit For Exception"), log.ofNative("ReadFromDevice"));
        assertEquals(List.of("Read Error (Device Error)"), log.of("EthRead"));
        printer.awaitEnd(0);

        assertEquals(REQUEST.length, nativef.WriteToDevice(id, REQUEST));
        assertArrayEquals(REQUEST, printer.awaitReceived(1, REQUEST.length));
    }

    @Test
    void silentPrinterWithExpectedSizeZeroLogsTheSingleReadErrorLine() throws Exception {
        int id = openAndRequest(REQUEST);
        Exception e = assertThrows(Exception.class, () -> nativef.ReadFromDevice(id, 0));
        assertEquals("Read Error (Device Error)", e.getMessage());
        assertEquals(List.of("Answer Size Expected: 0", "Port ID:" + id,
                " 1 ERROR: Read Error(Read Error (Device Error))!", "Exit For Exception"), log.ofNative("ReadFromDevice"));
    }

    @Test
    void partAnswerThenFailedReadDropsTheBytes() throws Exception {
        printer.script(after(REQUEST.length, answer(1, 2, 3)));
        int id = openAndRequest(REQUEST);
        Exception e = assertThrows(Exception.class, () -> nativef.ReadFromDevice(id, 5));
        assertEquals("Read Error (Device Error)", e.getMessage());
        assertEquals(List.of("Answer Size Expected: 5", "Port ID:" + id, "Partial Read 3 Bytes",
                "ERROR: Read Error(Read Error (Device Error))!", "Exit For Exception"), log.ofNative("ReadFromDevice"));
    }

    @Test
    void receiveTimeOutReachesTheSocketAtTheNextConnect() throws Exception {
        int id = openAndRequest(REQUEST);
        nativef.SetTimeoutRX(id, 2000);
        long start = System.nanoTime();
        assertThrows(Exception.class, () -> nativef.ReadFromDevice(id, 1));
        long firstMs = (System.nanoTime() - start) / 1_000_000;
        // Each failed read also closes the port, which pauses.
        long pauseMs = TcpClosePause.millis();
        assertTrue(firstMs < 1900 + pauseMs, "the connection keeps its 1000 ms: " + firstMs + " ms");

        nativef.WriteToDevice(id, REQUEST);  // connects again, now with 2000 ms
        start = System.nanoTime();
        assertThrows(Exception.class, () -> nativef.ReadFromDevice(id, 1));
        long secondMs = (System.nanoTime() - start) / 1_000_000;
        assertTrue(secondMs >= 1990 + pauseMs, "the new connection waits 2000 ms: " + secondMs + " ms");
    }
}
