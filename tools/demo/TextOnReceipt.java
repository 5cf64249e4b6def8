import com.kv.services.nat.nativef;
import java.io.ByteArrayOutputStream;

/**
 * The receipt's text lines that need the printer library's text functions: a Hebrew line put
 * into visual order with ReverseTextRWC, and a character the printer lacks (the euro sign)
 * rendered with GetFontDrawBuffer into a user-defined character.
 */
final class TextOnReceipt {
    private static final byte ESC = 0x1B;
    /** "Thank you very much" in Hebrew, in logical order as it is stored. */
    static final String HEBREW_THANKS = "\u05EA\u05D5\u05D3\u05D4 \u05E8\u05D1\u05D4";
    static final int EURO = 0x20AC;
    /** Hebrew (DOS), one of the code pages the renderer works with. */
    static final int CODE_PAGE_HEBREW = 862;
    static final int GLYPH_WIDTH = 13, GLYPH_HEIGHT = 24;

    private TextOnReceipt() {
    }

    /** The characters of the line in visual order, left to right as they stand on paper. */
    static String visualOrder(String logical) {
        long[] cells = logical.chars().asLongStream().toArray();
        StringBuilder sb = new StringBuilder();
        for (long cell : nativef.ReverseTextRWC(cells))
            sb.append((char) (cell & 0xFFFF));
        return sb.toString();
    }

    /**
     * The line right-aligned in code page 862, where the Hebrew letters are 0x80 to 0x9A;
     * ESC t 15 selects that code table on ESC/POS printers, ESC t 0 goes back.
     */
    static void hebrewLine(ByteArrayOutputStream out, String visual) {
        out.writeBytes(new byte[] {ESC, 'a', 2, ESC, 't', 15});
        for (char c : visual.toCharArray())
            out.write(c >= '\u05D0' && c <= '\u05EA' ? 0x80 + (c - '\u05D0') : c);
        out.writeBytes(new byte[] {'\n', ESC, 't', 0, ESC, 'a', 0});
    }

    /** The command bytes that define and print the euro sign; empty when it cannot be drawn. */
    static byte[] euroSign() {
        byte[] metrics = {-1, -1, -1, -1, 0, 0};
        int[] sequence = nativef.GetFontDrawBuffer(EURO, CODE_PAGE_HEBREW, GLYPH_WIDTH, GLYPH_HEIGHT, metrics, 0);
        byte[] bytes = new byte[sequence.length];
        for (int i = 0; i < sequence.length; i++)
            bytes[i] = (byte) sequence[i];
        return bytes;
    }

    /** The glyph that a user-defined character sequence defines, as 24 rows of text art. */
    static String picture(byte[] sequence) {
        int columns = sequence[5] & 0xFF;
        StringBuilder sb = new StringBuilder();
        for (int row = 0; row < 24; row++) {
            sb.append("  ");
            for (int column = 0; column < columns; column++) {
                int b = sequence[6 + 3 * column + row / 8] & 0xFF;
                sb.append((b >> (7 - row % 8) & 1) != 0 ? "##" : "..");
            }
            sb.append('\n');
        }
        return sb.toString();
    }
}
