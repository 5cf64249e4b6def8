package com.kv.test;

import com.kv.services.nat.nativef;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/** The printer library's file log switched on into a folder, read back per function. */
public final class NativeLog {
    public static final String PREFIX = "Java_com_kv_services_nat_nativef_";

    private final Path folder;

    private NativeLog(Path folder) {
        this.folder = folder;
    }

    /** Switches the library's file log on into a fresh folder below {@code parent}. */
    public static NativeLog into(Path parent) throws IOException {
        Path folder = Files.createTempDirectory(parent, "log");
        nativef.SetLogType(2, true, folder.toString());
        return new NativeLog(folder);
    }

    public Path file() {
        return folder.resolve("data.log");
    }

    /** Every entry of "data.log" without time stamps. */
    public List<String> entries() throws IOException {
        return LogFiles.entries(file());
    }

    /** The texts logged under one native (its short name, e.g. "WriteToDevice"). */
    public List<String> ofNative(String shortName) throws IOException {
        return LogFiles.of(file(), PREFIX + shortName);
    }

    /** The texts logged under a transport operation, e.g. "OpenPort". */
    public List<String> of(String function) throws IOException {
        return LogFiles.of(file(), function);
    }

    /** Forgets what was logged so far. */
    public void clear() throws IOException {
        Files.deleteIfExists(file());
    }
}
