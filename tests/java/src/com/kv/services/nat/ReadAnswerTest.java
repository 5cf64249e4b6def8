package com.kv.services.nat;

import static com.kv.test.PrinterEmulator.after;
import static com.kv.test.PrinterEmulator.answer;
import static com.kv.test.PrinterEmulator.pause;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kv.test.EmulatedPrinterCase;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** ReadFromDevice collecting answers from a printer emulator; every case here succeeds, so no port closes. */
class ReadAnswerTest extends EmulatedPrinterCase {
    private static final byte[] STATUS_REQUEST = {0x10, 0x04, 0x01};

    int id;

    private static int[] range(int from, int count) {
        int[] values = new int[count];
        for (int i = 0; i < count; i++)
            values[i] = (from + i) & 0xFF;
        return values;
    }

    /** Opens the printer, sends the status request and reads the answer. */
    private int[] ask(int expected) throws Exception {
        id = nativef.OpenETHERNETDevice("127.0.0.1", printer.port());
        nativef.WriteToDevice(id, STATUS_REQUEST);
        log.clear();
        return nativef.ReadFromDevice(id, expected);
    }

    @Test
    void answerOfTheExpectedSize() throws Exception {
        printer.script(after(STATUS_REQUEST.length, answer(range(0x41, 10))));
        assertArrayEquals(range(0x41, 10), ask(10));
        List<String> lines = log.ofNative("ReadFromDevice");
        assertEquals(List.of("Answer Size Expected: 10", "Port ID:" + id, "Partial Read 10 Bytes", "Read 10 Bytes",
                "Read Bytes:", "End"), lines);
    }

    @Test
    void answerLongerThanExpectedArrivingInOneReadIsReturnedWhole() throws Exception {
        printer.script(after(STATUS_REQUEST.length, answer(range(1, 20))));
        assertArrayEquals(range(1, 20), ask(10));
    }

    @Test
    void answerInBurstsIsCollectedUntilTheExpectedSize() throws Exception {
        printer.script(after(STATUS_REQUEST.length, answer(range(1, 4)), pause(100), answer(range(5, 3)), pause(100),
                answer(range(8, 3))));
        assertArrayEquals(range(1, 10), ask(10));
        int partial = 0;
        for (String line : log.ofNative("ReadFromDevice"))
            if (line.startsWith("Partial Read "))
                partial += Integer.parseInt(line.split(" ")[2]);
        assertEquals(10, partial);
    }

    @Test
    void answerOver255BytesTakesReadsOfAtMost255AndKeepsTheRestForTheNextCall() throws Exception {
        printer.script(after(STATUS_REQUEST.length, answer(range(0, 600))));
        int[] first = ask(300);
        assertArrayEquals(range(0, 510), first);
        assertEquals(List.of("Partial Read 255 Bytes", "Partial Read 255 Bytes", "Read 510 Bytes"),
                log.ofNative("ReadFromDevice").subList(2, 5));
        assertArrayEquals(Arrays.copyOfRange(range(0, 600), 510, 600), nativef.ReadFromDevice(id, 0));
    }

    @Test
    void bytesFrom0x80To0xFFComeBackAs128To255() throws Exception {
        printer.script(after(STATUS_REQUEST.length, answer(range(0x80, 128))));
        assertArrayEquals(range(0x80, 128), ask(128));
    }

    @ParameterizedTest
    @ValueSource(ints = {0, -5})
    void expectedSizeOfZeroOrLessMakesExactlyOneRead(int expected) throws Exception {
        // The rest of the answer comes only once the client sends again, so one read sees 7 bytes.
        printer.script(after(STATUS_REQUEST.length, answer(range(1, 7))), after(STATUS_REQUEST.length + 1, answer(range(8, 5))));
        assertArrayEquals(range(1, 7), ask(expected));
        assertEquals(List.of("Answer Size Expected: " + expected, "Port ID:" + id, "Partial Read 7 Bytes", "Read 7 Bytes",
                "Read Bytes:", "End"), log.ofNative("ReadFromDevice"));
    }
}
