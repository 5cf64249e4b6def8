package com.kv.services.nat;

import static com.kv.test.PrinterEmulator.after;
import static com.kv.test.PrinterEmulator.answer;
import static com.kv.test.PrinterEmulator.hangUp;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;

import com.kv.test.EmulatedPrinterCase;
import java.time.Duration;
import java.util.List;
import org.junit.jupiter.api.Test;

/** ReadFromDevice after the printer closed its side of the connection: the end of the stream ends the read at once. */
class ReadClosedConnectionTest extends EmulatedPrinterCase {
    private static final byte[] REQUEST = {0x10, 0x04, 0x01};

    @Test
    void printerThatClosedWithoutAnsweringGivesNoReadData() throws Exception {
        printer.script(after(REQUEST.length, hangUp()));
        int id = openAndRequest(REQUEST);
        nativef.SetTimeoutRX(id, 2000);
        log.clear();
        Exception e = assertThrows(Exception.class, () -> nativef.ReadFromDevice(id, 5));
        assertEquals("ERROR: No Read Data!", e.getMessage());
        // One read finds the end; none spins on it until the time-out.
        assertEquals(List.of("Answer Size Expected: 5", "Port ID:" + id, "Partial Read 0 Bytes", "Read 0 Bytes",
                        "ERROR: No Read Data!", "Exit For Exception"),
                log.ofNative("ReadFromDevice"));
        printer.awaitEnd(0);
    }

    @Test
    void shortAnswerBeforeTheTimeOutPassesIsReturnedWithoutException() throws Exception {
        printer.script(after(REQUEST.length, answer(7, 8, 9), hangUp()));
        int id = openAndRequest(REQUEST);
        nativef.SetTimeoutRX(id, 300);
        assertArrayEquals(new int[] {7, 8, 9}, nativef.ReadFromDevice(id, 10));
    }

    @Test
    void negativeReceiveTimeOutCannotMakeAClosedConnectionSpinForever() throws Exception {
        printer.script(after(REQUEST.length, answer(7, 8, 9), hangUp()));
        int id = openAndRequest(REQUEST);
        nativef.SetTimeoutRX(id, -1);
        int[] answer = assertTimeoutPreemptively(Duration.ofSeconds(20), () -> nativef.ReadFromDevice(id, 10));
        assertArrayEquals(new int[] {7, 8, 9}, answer);
    }

    @Test
    void closedPortStaysRegisteredUntilCloseDevice() throws Exception {
        printer.script(after(REQUEST.length, hangUp()));
        int id = openAndRequest(REQUEST);
        nativef.SetTimeoutRX(id, 100);
        assertThrows(Exception.class, () -> nativef.ReadFromDevice(id, 1));
        log.clear();
        nativef.CloseDevice(id);
        assertEquals(List.of("begin", "end"), log.ofNative("CloseDevice"));
        assertNull(nativef.ReadFromDevice(id, 1));
    }
}
