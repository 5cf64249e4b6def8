package com.kv.bench;

import com.kv.services.nat.nativef;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.regex.Pattern;

/**
 * The USB write path from Java: WriteToDevice of 1 KiB and 30 KiB (receipts) and 1 MiB to
 * an emulated USB printer, logging off, alternating batch by batch with a plain libusb
 * client (Baseline) that sends the same bytes in the same 1000-byte bulk transfers to the
 * same printer. It runs beside the emulated printer of bench_usb_printer, under
 * umockdev's preload library:
 *
 * <pre>
 *   umockdev-wrapper bench_usb_printer -- java -Dprinterbridge.library=... -Dbench.baseline.library=...
 *       -cp ... com.kv.bench.UsbBench --out FILE [--smoke]
 * </pre>
 */
public final class UsbBench {
    /** The serial number of bench_usb_printer's printer. */
    private static final String SERIAL = "BENCH-USB-1";
    private static final int[] JOB_SIZES = {1 << 10, 30 << 10, 1 << 20};

    public static void main(String[] args) throws Exception {
        SimpleOptions options = SimpleOptions.parse(args, "UsbBench");
        Path out = options.out();
        boolean smoke = options.smoke();

        Pattern all = Pattern.compile("");
        Timer timer = smoke ? Timer.smoke(all) : new Timer(0.5, 0.3, 5, all);
        nativef.SetLogType(0, false, "");
        int port = nativef.OpenUSBPrinterFromSN(SERIAL);
        if (!Baseline.usbOpen(SERIAL))
            throw new IllegalStateException("the plain libusb client cannot open the printer " + SERIAL);
        try {
            for (int size : JOB_SIZES) {
                byte[] job = JniBench.printJob(size);
                timer.timeAgainst("usb_write/jni/" + size, "usb_write/plain_libusb/" + size, size, () -> {
                    if (!Baseline.usbSend(size))
                        throw new IllegalStateException("plain libusb client: transfer failed");
                    return size;
                }, () -> JniBench.writeToDevice(port, job));
            }
        } finally {
            Baseline.usbClose();
            nativef.CloseDevice(port);
        }
        Files.writeString(out, timer.json());
    }
}
