package com.kv.config;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kv.test.LogFiles;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;

/** Runs without root rights (the test launcher drops them): the log banner says so. */
class NatNotRootTest {
    @Test
    void initBannerSaysNotRoot() throws Exception {
        nat.Init(1);
        assertEquals(1, LogFiles.of(Path.of("RE_DEZUDuzIzeve.log"), "Java_com_kv_config_nat_Init")
                .stream().filter(line -> line.equals("            NOT ROOT")).count());
    }
}
