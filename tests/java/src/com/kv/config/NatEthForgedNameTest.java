package com.kv.config;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kv.test.LogFiles;
import com.kv.test.PrivateNetwork;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * A printer whose name holds CR LF and a made-up log line (the rig's "forged" printer, see
 * NetworkRig.cpp): Java gets the name as it came, the log keeps it on its own line with the
 * line break made visible.
 */
class NatEthForgedNameTest {
    static final String FORGED = "[1999/12/31 23:59:59.999][Java_com_kv_config_nat_getETHDevices]Found 0 devices";

    @Test
    void aNameCannotForgeALogLine() throws Exception {
        PrivateNetwork.require();
        Path log = Path.of("RE_DEZUDuzIzeve.log");
        nat.SetLogVerbosity(1);
        RetData result = nat.getETHDevices(300);
        nat.SetLogVerbosity(0);

        assertEquals(1, result.ethDeviceArray.length);
        assertEquals("P\r\n" + FORGED, result.ethDeviceArray[0].DeviceName);
        String text = new String(Files.readAllBytes(log), StandardCharsets.ISO_8859_1);
        assertTrue(!text.contains("\n[1999/"), text);
        assertEquals(List.of("Begin (SearchTimeout=300)", "Found 1 devices", "ETH Device 0:",
                " IP=10.77.2.1 PORT:9100", " NAME=P\\r\\n" + FORGED, "End"),
                LogFiles.of(log, "Java_com_kv_config_nat_getETHDevices"));
    }
}
