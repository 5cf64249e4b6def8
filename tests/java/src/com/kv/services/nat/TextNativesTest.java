package com.kv.services.nat;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kv.test.LogFiles;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.function.UnaryOperator;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class TextNativesTest {
    private static final int ARABIC_WINDOWS = 1256;
    private static final char R1 = '\u05D0', R2 = '\u05D1', R3 = '\u05D2', R4 = '\u05D3';

    // The diaeresis of the 10-dot font as the printer receives it, each byte 0 to 255.
    private static final int[] DIAERESIS = {
        0x1B, 0x26, 0x03, 0x41, 0x41, 0x0A,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x18, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x1B, 0x25, 0x01, 0x41, 0x1B, 0x25, 0x00, 0x1B, 0x25, 0xAA};

    /** A line whose cells carry their own pattern in bits 16 to 63, the sign bit on every other one. */
    private static long[] line(char... chars) {
        long[] cells = new long[chars.length];
        for (int i = 0; i < chars.length; i++) {
            long owner = ((i + 1) * 0x9E3779B97F4A7C15L) << 16;
            cells[i] = (i % 2 == 0 ? owner | Long.MIN_VALUE : owner & Long.MAX_VALUE) | chars[i];
        }
        return cells;
    }

    private static long[] pick(long[] cells, int... order) {
        return Arrays.stream(order).mapToLong(i -> cells[i]).toArray();
    }

    private static void assertReorders(UnaryOperator<long[]> reorder, long[] cells, long[] expected) {
        long[] passed = cells.clone();
        long[] result = reorder.apply(passed);
        assertNotSame(passed, result);
        assertArrayEquals(cells, passed, "the array passed in must stay as it was");
        assertArrayEquals(expected, result);
    }

    @Test
    void reverseTextRWCReordersWholeCellsIntoVisualOrder() {
        long[] cells = line(R1, R2, 'a', ' ', R3, '\u0015', '\u0000');
        assertReorders(nativef::ReverseTextRWC, cells, pick(cells, 4, 3, 2, 1, 0, 5, 6));
        long[] latin = line('a', 'b', ' ', '1', '2');
        assertReorders(nativef::ReverseTextRWC, latin, latin);
    }

    @Test
    void wordModeReordersOnlyInsideWordsWithRightToLeftLetters() {
        long[] cells = line(R1, R2, R3, ' ', 'a', 'b', ' ', R4);
        assertReorders(nativef::ReverseTextRWCWordMode, cells, pick(cells, 2, 1, 0, 3, 4, 5, 6, 7));
        long[] joined = line(R1, '-', R2, ',', R3, R4);
        assertReorders(nativef::ReverseTextRWCWordMode, joined, pick(joined, 2, 1, 0, 3, 5, 4));
    }

    @Test
    void emptyLinesGiveNewEmptyLines() {
        assertReorders(nativef::ReverseTextRWC, new long[0], new long[0]);
        assertReorders(nativef::ReverseTextRWCWordMode, new long[0], new long[0]);
    }

    /** The text natives never throw: a null line is an empty one. */
    @Test
    void aNullLineGivesANewEmptyLine() {
        assertArrayEquals(new long[0], nativef.ReverseTextRWC(null));
        assertArrayEquals(new long[0], nativef.ReverseTextRWCWordMode(null));
    }

    @Test
    void aVeryLongLineIsReorderedWhole() {
        char[] chars = new char[1 << 22];
        for (int i = 0; i < chars.length; i++)
            chars[i] = i % 7 == 6 ? ' ' : (char) (R1 + i % 7);
        long[] cells = line(chars);
        long[] result = nativef.ReverseTextRWC(cells.clone());
        assertEquals(cells.length, result.length);
        assertEquals(cells[0], result[cells.length - 1]);
        assertEquals(cells[cells.length - 1], result[0]);
        long[] words = nativef.ReverseTextRWCWordMode(cells.clone());
        assertArrayEquals(pick(cells, 5, 4, 3, 2, 1, 0, 6), Arrays.copyOf(words, 7));
    }

    @Test
    void charAvailableAnswersForTheFontOfThatWidth() {
        assertTrue(nativef.CharAvailable(0x00A8, ARABIC_WINDOWS, 10, 24));
        assertTrue(nativef.CharAvailable(0x9FA6, 932, 24, 24));
        assertFalse(nativef.CharAvailable(0x9FA6, 932, 10, 24));
        assertFalse(nativef.CharAvailable('A', ARABIC_WINDOWS, 10, 24));
        assertFalse(nativef.CharAvailable(0x00A8, 1252, 10, 24));
        assertFalse(nativef.CharAvailable(0x00A8, ARABIC_WINDOWS, 12, 24));
        assertFalse(nativef.CharAvailable(0x00A8, ARABIC_WINDOWS, 10, 23));
    }

    @Test
    void renderedBytesArriveAsUnsignedValues() {
        assertArrayEquals(DIAERESIS, nativef.GetFontDrawBuffer(0x00A8, ARABIC_WINDOWS, 10, 24, null, 0));
        int[] wide = nativef.GetFontDrawBuffer(0x9FA6, 932, 24, 24, null, 0);
        assertEquals(88, wide.length);
        assertEquals(128, wide[3]);
        assertEquals(170, wide[87]);
    }

    @Test
    void successRewritesAllSixMetricsBytes() {
        byte[] metrics = {9, 9, 9, 9, 9, 9, 42, 43};
        nativef.GetFontDrawBuffer(0x00A8, ARABIC_WINDOWS, 10, 24, metrics, 0);
        assertArrayEquals(new byte[] {2, 3, 3, 19, 0, 0, 42, 43}, metrics);
    }

    @Test
    void aMarkAfterAnEmptiedRecordKeepsItsOwnMargins() {
        byte[] emptied = {-1, -1, -1, -1, 0, 0};
        int[] mark = nativef.GetFontDrawBuffer(0x064E, ARABIC_WINDOWS, 10, 24, emptied, 0);
        assertEquals(47, mark.length);
        assertEquals(0x08, mark[39]);
        assertArrayEquals(Arrays.copyOf(nativef.GetFontDrawBuffer(0x064E, ARABIC_WINDOWS, 10, 24, null, 0), 47), mark);
        assertEquals(1, emptied[4]);
        assertFalse(emptied[0] == -1 || emptied[1] == -1 || emptied[2] == -1 || emptied[3] == -1);
    }

    @Test
    void failureGivesAnEmptyArrayAndKeepsTheMetrics() {
        byte[] metrics = {1, 2, 3, 4, 1, 0};
        int[][] failures = {
            nativef.GetFontDrawBuffer('A', ARABIC_WINDOWS, 10, 24, metrics, 0),
            nativef.GetFontDrawBuffer(0x00A8, ARABIC_WINDOWS, 10, 23, metrics, 0),
            nativef.GetFontDrawBuffer(0x00A8, 1252, 10, 24, metrics, 0),
            nativef.GetFontDrawBuffer(0x00A8, ARABIC_WINDOWS, 12, 24, metrics, 0),
        };
        for (int[] failure : failures)
            assertEquals(0, failure.length);
        assertArrayEquals(new byte[] {1, 2, 3, 4, 1, 0}, metrics);
    }

    @Test
    void metricsShorterThanSixBytesRenderNothingAndStayAsTheyWere() {
        byte[] metrics = {1, 2, 3, 4, 5};
        assertEquals(0, nativef.GetFontDrawBuffer(0x00A8, ARABIC_WINDOWS, 10, 24, metrics, 0).length);
        assertArrayEquals(new byte[] {1, 2, 3, 4, 5}, metrics);
        assertEquals(0, nativef.GetFontDrawBuffer(0x00A8, ARABIC_WINDOWS, 10, 24, new byte[0], 0).length);
    }

    @Test
    void unknownJustificationValuesActLikeNone() {
        byte[] metrics = new byte[6];
        int[] none = nativef.GetFontDrawBuffer(0x0627, ARABIC_WINDOWS, 18, 24, null, 0);
        assertFalse(Arrays.equals(none, nativef.GetFontDrawBuffer(0x0627, ARABIC_WINDOWS, 18, 24, null, 1)));
        for (int justification : new int[] {3, -1, Integer.MIN_VALUE})
            assertArrayEquals(none, nativef.GetFontDrawBuffer(0x0627, ARABIC_WINDOWS, 18, 24, metrics, justification));
        assertEquals(1, metrics[5]);
    }

    @Test
    void everyCallIsLoggedUnderItsNativesName(@TempDir Path dir) throws Exception {
        nativef.SetLogType(2, true, dir.toString());
        try {
            nativef.ReverseTextRWC(new long[0]);
            nativef.ReverseTextRWCWordMode(null);
            nativef.CharAvailable('A', ARABIC_WINDOWS, 10, 24);
            nativef.GetFontDrawBuffer('A', ARABIC_WINDOWS, 10, 24, null, 0);
        } finally {
            nativef.SetLogType(0, false, null);
        }
        Path log = dir.resolve("data.log");
        String prefix = "Java_com_kv_services_nat_nativef_";
        assertEquals(List.of("Begin", "End"), LogFiles.of(log, prefix + "ReverseTextRWC"));
        assertEquals(List.of("Begin", "End"), LogFiles.of(log, prefix + "ReverseTextRWCWordMode"));
        assertEquals(List.of("Begin", "End"), LogFiles.of(log, prefix + "CharAvailable"));
        assertEquals(List.of("Begin", "End"), LogFiles.of(log, prefix + "GetFontDrawBuffer"));
    }
}
