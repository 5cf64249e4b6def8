import com.kv.services.nat.nativef;
import com.kv.test.PrinterEmulator;
import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;

/**
 * Prints a short receipt through the printer library: to a printer emulator on 127.0.0.1
 * by default, or to a real network printer given with --host and --port. The receipt holds a
 * Hebrew line that the library put into visual order and a euro sign that it rendered for a
 * printer without one. Shows the rendered glyph, what the printer received and answered, and
 * where the library's log went.
 */
public final class PrinterDemo {
    private static final byte ESC = 0x1B, GS = 0x1D, DLE = 0x10, EOT = 0x04;
    /** The status a printer that is online and has paper gives to DLE EOT 1. */
    private static final int STATUS_ONLINE = 0x16;
    private static final String PREFIX = "Java_com_kv_services_nat_nativef_";

    public static void main(String[] args) throws Exception {
        String host = null;
        int port = 9100;
        Path logDir = Path.of("build", "demo-log");
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--host" -> host = args[++i];
                case "--port" -> port = Integer.parseInt(args[++i]);
                case "--log" -> logDir = Path.of(args[++i]);
                default -> {
                    System.err.println("usage: demo.sh [--host HOST [--port PORT]] [--log FOLDER]");
                    System.exit(2);
                }
            }
        }
        logDir = logDir.toAbsolutePath();
        Files.createDirectories(logDir);
        Files.deleteIfExists(logDir.resolve("data.log"));
        Files.deleteIfExists(logDir.resolve("hexdata.log"));
        nativef.SetLogType(2, true, logDir.toString());

        String visual = TextOnReceipt.visualOrder(TextOnReceipt.HEBREW_THANKS);
        System.out.println("ReverseTextRWC: " + codePoints(TextOnReceipt.HEBREW_THANKS) + " (logical)");
        System.out.println("             -> " + codePoints(visual) + " (visual, left to right)");
        byte[] euro = TextOnReceipt.euroSign();
        System.out.println("GetFontDrawBuffer(U+20AC, code page " + TextOnReceipt.CODE_PAGE_HEBREW + ", "
                + TextOnReceipt.GLYPH_WIDTH + "x" + TextOnReceipt.GLYPH_HEIGHT + "): " + euro.length
                + " bytes that define and print this glyph:");
        if (euro.length == 0) {
            System.out.println("  failed: the euro sign cannot be drawn");
            System.exit(1);
        }
        System.out.print(TextOnReceipt.picture(euro));
        System.out.println();

        byte[] job = receipt(visual, euro);
        PrinterEmulator emulator = null;
        if (host == null) {
            emulator = PrinterEmulator.start();
            emulator.script(PrinterEmulator.after(job.length, PrinterEmulator.answer(STATUS_ONLINE)));
            host = "127.0.0.1";
            port = emulator.port();
            System.out.println("Printer emulator listening on 127.0.0.1:" + port);
        }

        int status = 0;
        System.out.println("OpenETHERNETDevice(\"" + host + "\", " + port + ")");
        int id;
        try {
            id = nativef.OpenETHERNETDevice(host, port);
        } catch (Exception e) {
            System.out.println("  failed: " + e.getMessage());
            showLog(logDir);
            System.exit(1);
            return;
        }
        System.out.println("  port identifier " + id);
        try {
            System.out.println("WriteToDevice: " + nativef.WriteToDevice(id, job) + " bytes written");
            int[] answer = nativef.ReadFromDevice(id, 1);
            System.out.println("ReadFromDevice: " + describeStatus(answer));
        } catch (Exception e) {
            System.out.println("  failed: " + e.getMessage());
            status = 1;
        } finally {
            System.out.println("CloseDevice(" + id + ") (the transport waits 2 s before it closes the socket)");
            nativef.CloseDevice(id);
        }

        System.out.println();
        if (emulator != null) {
            emulator.awaitEnd(0);
            byte[] received = emulator.received(0);
            System.out.println("The printer received " + received.length + " bytes:");
            System.out.print(dump(received));
            System.out.println("As a printer reads them:");
            System.out.print(asCommands(received));
            if (!Arrays.equals(received, job)) {
                System.out.println("The printer received other bytes than were sent!");
                status = 1;
            }
            emulator.close();
        } else {
            System.out.println("Sent to " + host + ":" + port + ", " + job.length + " bytes:");
            System.out.print(dump(job));
        }
        showLog(logDir);
        System.exit(status);
    }

    /** The library's text log without its byte dumps, and where both logs are. */
    static void showLog(Path logDir) throws Exception {
        System.out.println();
        System.out.println("Library log " + logDir.resolve("data.log") + " (byte dumps left out here; the hex log is "
                + logDir.resolve("hexdata.log") + "):");
        for (String line : Files.readAllLines(logDir.resolve("data.log"), StandardCharsets.ISO_8859_1))
            if (!line.startsWith("\t"))
                System.out.println("  " + line.replace("\r", "").replace(PREFIX, ""));
    }

    /**
     * ESC @, a few lines of text, the total with the rendered euro sign, the Hebrew line, feed
     * and cut, then a status request (DLE EOT 1).
     */
    static byte[] receipt(String hebrewVisual, byte[] euroSign) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.writeBytes(new byte[] {ESC, '@'});
        out.writeBytes(new byte[] {ESC, 'a', 1});
        text(out, "KV CORNER SHOP\n");
        out.writeBytes(new byte[] {ESC, 'a', 0});
        for (String line : List.of("Coffee               2.40", "Croissant            1.90", "-------------------------"))
            text(out, line + "\n");
        text(out, "TOTAL               4.30 ");
        out.writeBytes(euroSign);
        text(out, "\n");
        TextOnReceipt.hebrewLine(out, hebrewVisual);
        out.writeBytes(new byte[] {ESC, 'd', 3});
        out.writeBytes(new byte[] {GS, 'V', 1});
        out.writeBytes(new byte[] {DLE, EOT, 1});
        return out.toByteArray();
    }

    private static String codePoints(String s) {
        StringBuilder sb = new StringBuilder();
        for (char c : s.toCharArray())
            sb.append(sb.length() == 0 ? "" : " ").append(String.format("U+%04X", (int) c));
        return sb.toString();
    }

    private static void text(ByteArrayOutputStream out, String s) {
        out.writeBytes(s.getBytes(StandardCharsets.US_ASCII));
    }

    static String describeStatus(int[] answer) {
        StringBuilder sb = new StringBuilder(answer.length + " byte(s):");
        for (int b : answer)
            sb.append(String.format(" 0x%02X", b));
        if (answer.length == 1)
            sb.append((answer[0] & 0x08) == 0 ? " (online)" : " (offline)");
        return sb.toString();
    }

    /** 16 bytes a line: offset, hexadecimal, characters. */
    static String dump(byte[] bytes) {
        StringBuilder sb = new StringBuilder();
        for (int offset = 0; offset < bytes.length; offset += 16) {
            sb.append(String.format("  %04X:", offset));
            StringBuilder chars = new StringBuilder();
            for (int i = offset; i < offset + 16; i++) {
                if (i < bytes.length) {
                    int b = bytes[i] & 0xFF;
                    sb.append(String.format(" %02X", b));
                    chars.append(b >= 0x20 && b < 0x7F ? (char) b : '.');
                } else {
                    sb.append("   ");
                }
            }
            sb.append("   ").append(chars).append('\n');
        }
        return sb.toString();
    }

    /** The bytes with control codes named, one printed line per line. */
    static String asCommands(byte[] bytes) {
        StringBuilder sb = new StringBuilder("  ");
        for (byte value : bytes) {
            int b = value & 0xFF;
            switch (b) {
                case 0x1B -> sb.append("<ESC>");
                case 0x1D -> sb.append("<GS>");
                case 0x10 -> sb.append("<DLE>");
                case 0x04 -> sb.append("<EOT>");
                case 0x0A -> sb.append("<LF>\n  ");
                default -> sb.append(b >= 0x20 && b < 0x7F ? String.valueOf((char) b) : String.format("<%02X>", b));
            }
        }
        return sb.append('\n').toString();
    }
}
