package com.kv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kv.services.nat.nativef;
import java.nio.file.Path;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.io.TempDir;

/**
 * Cases against a printer emulator on 127.0.0.1 with the printer library's file log on: each case
 * gets a fresh emulator and log folder, and the log is switched off again after it.
 */
public abstract class EmulatedPrinterCase {
    @TempDir
    Path dir;

    protected NativeLog log;
    protected PrinterEmulator printer;

    @BeforeEach
    void startPrinterAndLog() throws Exception {
        log = NativeLog.into(dir);
        printer = PrinterEmulator.start();
    }

    @AfterEach
    void stopPrinterAndLog() throws Exception {
        nativef.SetLogType(0, false, null);
        printer.close();
    }

    /** Opens the emulated printer, sends a request and waits until it arrived; the log starts empty after. */
    protected int openAndRequest(byte[] request) throws Exception {
        int id = nativef.OpenETHERNETDevice("127.0.0.1", printer.port());
        assertEquals(request.length, nativef.WriteToDevice(id, request));
        printer.awaitReceived(0, request.length);
        log.clear();
        return id;
    }
}
