package com.kv.services.nat;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import com.kv.test.LogFiles;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class SetLogTypeTest {
    private static final String NATIVE = "[Java_com_kv_services_nat_nativef_SetLogType]";
    private static final String STARS = "*".repeat(41);

    @TempDir
    Path dir;

    @AfterEach
    void logOff() {
        nativef.SetLogType(0, false, null);
    }

    @Test
    void fileLogInNewFolderBeginsWithSetUpLineAndBanner() throws Exception {
        Path folder = dir.resolve("pos/logs");
        nativef.SetLogType(2, true, folder.toString());
        assertEquals(List.of("[SetLogEnable]" + folder + "/data.log", NATIVE + STARS,
                NATIVE + "            SO Version: 0.33", NATIVE + STARS), LogFiles.entries(folder.resolve("data.log")));
    }

    @Test
    void disabledLoggingWritesNothingNotEvenTheBanner() {
        nativef.SetLogType(2, false, dir.toString());
        assertFalse(Files.exists(dir.resolve("data.log")));
    }

    @Test
    void consoleTypeAcceptsANullFolder() {
        nativef.SetLogType(1, true, null);
        nativef.SetLogType(1, false, null);
    }

    @Test
    void fileTypeWithNullFolderTurnsLoggingOffUntilTheNextSetUp() throws Exception {
        nativef.SetLogType(2, true, null);
        nativef.SetLogType(2, true, dir.toString());
        assertEquals(4, LogFiles.entries(dir.resolve("data.log")).size());
    }
}
