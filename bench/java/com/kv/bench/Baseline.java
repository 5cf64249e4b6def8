package com.kv.bench;

/**
 * Baselines that run inside the JVM, loaded from the library file named by the system
 * property "bench.baseline.library": each does one whole job natively behind one bare
 * native call, so that the harness can pair it with a native of the printer library.
 */
final class Baseline {
    static {
        System.load(System.getProperty("bench.baseline.library"));
    }

    private Baseline() {}

    /** A plain C++ client socket connected to 127.0.0.1:port, or -1. */
    static native int connect(int port);

    /** Sends the print job of this size (the bytes of JniBench.printJob) in 1000-byte sends. */
    static native boolean send(int socket, int size);

    static native void close(int socket);

    /** Connects the library's TCP transport (CComPortEth) to 127.0.0.1:port, once per run. */
    static native boolean portConnect(int port);

    /** CComPortEth::Write of the print job of this size, logging off. */
    static native boolean portWrite(int size);

    /** A plain libusb client on the USB printer with this serial number (interface 0 claimed). */
    static native boolean usbOpen(String serial);

    /** Sends the print job of this size in 1000-byte bulk transfers. */
    static native boolean usbSend(int size);

    static native void usbClose();

    /** One direct fribidi_log2vis call on the receipt line of this length; true on success. */
    static native boolean reorderDirect(int length);

    /** Direct fribidi_log2vis calls on the words of that line that word mode reorders. */
    static native boolean reorderWordsDirect(int length);

    /** CFntMngr::GetFontDrawBuffer of the character in the 24-dot font of this width, code page 1256. */
    static native int glyphDirect(int character, int width);
}
