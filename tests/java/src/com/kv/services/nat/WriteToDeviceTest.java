package com.kv.services.nat;

import static com.kv.test.PrinterEmulator.after;
import static com.kv.test.PrinterEmulator.reset;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kv.test.EmulatedPrinterCase;
import com.kv.test.TcpClosePause;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import org.junit.jupiter.api.Test;

/** WriteToDevice over real TCP to a printer emulator on 127.0.0.1. */
class WriteToDeviceTest extends EmulatedPrinterCase {
    private static byte[] randomBytes(int n, long seed) {
        byte[] b = new byte[n];
        new Random(seed).nextBytes(b);
        return b;
    }

    @Test
    void bytesArriveIntactInSendsOfAtMost1000() throws Exception {
        int id = nativef.OpenETHERNETDevice("127.0.0.1", printer.port());
        int[][] cases = {
            // length, then the sizes of the sends
            {999, 999},
            {1000, 1000},
            {2500, 1000, 1000, 500},
        };
        int total = 0;
        for (int[] c : cases) {
            int n = c[0];
            byte[] data = randomBytes(n, n);
            log.clear();
            assertEquals(n, nativef.WriteToDevice(id, data));
            total += n;
            byte[] all = printer.awaitReceived(0, total);
            assertArrayEquals(data, Arrays.copyOfRange(all, total - n, total), "write of " + n);

            List<String> sends = new ArrayList<>();
            List<String> passes = new ArrayList<>();
            int sent = 0;
            for (int i = 1; i < c.length; i++) {
                sent += c[i];
                sends.add("send iResult = " + c[i]);
                passes.add("Bytes written in the last pass " + c[i] + ", for a total of " + sent + "/" + n);
            }
            assertEquals(sends, log.of("EthWrite"));
            assertEquals(passes, log.of("Write"));
            List<String> lines = log.ofNative("WriteToDevice");
            assertEquals(List.of("Begin", "Write " + n + " Bytes...", "Buffer to Write:", "Port ID:" + id, "End"), lines);
            long dumpLines = log.entries().stream().filter(e -> e.startsWith("\t\t\t")).count();
            assertEquals((n + 15) / 16, dumpLines);
        }
    }

    @Test
    void emptyArrayWritesNothingAndLogsNoEnd() throws Exception {
        int id = nativef.OpenETHERNETDevice("127.0.0.1", printer.port());
        assertEquals(0, nativef.WriteToDevice(id, new byte[0]));
        assertEquals(List.of("Begin", "Write 0 Bytes..."), log.ofNative("WriteToDevice"));
        assertEquals(List.of(), log.of("EthWrite"));
    }

    @Test
    void nullArrayThrowsNullPointerException() throws Exception {
        int id = nativef.OpenETHERNETDevice("127.0.0.1", printer.port());
        NullPointerException e = assertThrows(NullPointerException.class, () -> nativef.WriteToDevice(id, null));
        assertEquals("Buffer to Write is null", e.getMessage());
        assertEquals(List.of("Begin", "ERROR: Buffer to Write is null!", "Exit For Exception"),
                log.ofNative("WriteToDevice"));
    }

    @Test
    void resetConnectionFailsThreePassesThrowsClosesAndTheNextWriteReconnects() throws Exception {
        printer.script(after(1, reset()));
        int id = nativef.OpenETHERNETDevice("127.0.0.1", printer.port());
        assertEquals(1, nativef.WriteToDevice(id, new byte[] {'A'}));
        printer.awaitEnd(0);

        log.clear();
        byte[] receipt = "TOTAL 12.50\n".getBytes();
        long start = System.nanoTime();
        Exception e = assertThrows(Exception.class, () -> nativef.WriteToDevice(id, receipt));
        long elapsedMs = (System.nanoTime() - start) / 1_000_000;
        assertEquals(Exception.class, e.getClass());
        assertEquals("Write Error---> error while writing to device", e.getMessage());
        assertEquals(TcpClosePause.REAL_MS, TcpClosePause.millis(), "this class loads the shipped library, whose close pauses 2 s");
        assertTrue(elapsedMs >= 2000, "the native closes the port, which waits 2 s: " + elapsedMs + " ms");

        List<String> lines = log.ofNative("WriteToDevice");
        assertEquals(List.of("Begin", "Write 12 Bytes...", "Buffer to Write:", "Port ID:" + id,
                "ERROR: Write Error1(0/12)(Write Error---> error while writing to device)!"), lines.subList(0, 5));
        assertTrue(lines.get(5).startsWith("Write error: "), lines.get(5));
        assertTrue(List.of("Write error: Broken pipe", "Write error: Connection reset by peer").contains(lines.get(5)),
                lines.get(5));
        assertEquals("Exit For Exception", lines.get(6));
        assertEquals(7, lines.size());

        String failedPass = "Write Error. Written 0 additional bytes. (dwErr = 1)";
        String progress = "Bytes written in the last pass 0, for a total of 0/12";
        assertEquals(List.of(failedPass, progress, failedPass, progress, failedPass,
                "There have been 3 consecutive write errors, exiting"), log.of("Write"));
        assertEquals(List.of("send iResult = -1", "Write Error (Device Error)", "send iResult = -1",
                "Write Error (Device Error)", "send iResult = -1", "Write Error (Device Error)"), log.of("EthWrite"));

        // Still registered: the next write connects again and delivers.
        assertEquals(receipt.length, nativef.WriteToDevice(id, receipt));
        assertArrayEquals(receipt, printer.awaitReceived(1, receipt.length));
    }
}
