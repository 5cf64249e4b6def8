package com.kv.config;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kv.test.LogFiles;
import com.kv.test.PrivateNetwork;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.InetSocketAddress;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;

/**
 * A negative search time from Java is the same 32 bits taken without sign: -1 searches for
 * about 49.7 days. The search is left running when the test ends; this class has a JVM of
 * its own, whose exit ends it.
 */
class NatEthEndlessSearchTest {
    @Test
    void minusOneKeepsSearching() throws Exception {
        PrivateNetwork.require();
        nat.SetLogVerbosity(1);
        try (DatagramSocket listener = new DatagramSocket(new InetSocketAddress(15000))) {
            Thread search = new Thread(() -> nat.getETHDevices(-1));
            search.setDaemon(true);
            search.start();
            search.join(400);
            assertTrue(search.isAlive(), "the search with -1 ended");
            // Still querying: every cycle sends again.
            listener.setSoTimeout(1000);
            byte[] buffer = new byte[64];
            for (int i = 0; i < 20; i++)
                listener.receive(new DatagramPacket(buffer, buffer.length));
        }
        assertEquals(java.util.List.of("Begin (SearchTimeout=-1)"),
                LogFiles.of(Path.of("RE_DEZUDuzIzeve.log"), "Java_com_kv_config_nat_getETHDevices"));
    }
}
