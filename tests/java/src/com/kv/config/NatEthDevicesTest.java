package com.kv.config;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kv.test.LogFiles;
import com.kv.test.PrivateNetwork;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.InetSocketAddress;
import java.net.SocketTimeoutException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The network search called from Java, inside the private network of the test rig, whose
 * three emulated printers answer on 10.77.1.1 to 10.77.1.3 (see NetworkRig.cpp).
 */
class NatEthDevicesTest {
    static final Path LOG = Path.of("RE_DEZUDuzIzeve.log");
    static final String QUERY = "<ZR><STSMOQ><NAME>";
    static final List<String> PRINTERS = List.of("10.77.1.1 PRN1", "10.77.1.2 Kitchen", "10.77.1.3 P?R\u00e9??????");

    @BeforeAll
    static void onlyInThePrivateNetwork() throws Exception {
        PrivateNetwork.require();
    }

    @BeforeEach
    void logOnAndFresh() throws Exception {
        nat.SetLogVerbosity(0);
        Files.deleteIfExists(LOG);
        nat.SetLogVerbosity(1);
    }

    static List<String> sorted(RetData result) {
        List<String> out = new ArrayList<>();
        for (ETHDevice device : result.ethDeviceArray)
            out.add(device.IPAddress + " " + device.DeviceName);
        out.sort(null);
        return out;
    }

    @Test
    void printersArriveWithTheirNamesAsValidText() throws Exception {
        RetData result = nat.getETHDevices(300);
        assertEquals(0, result.errorValue);
        assertEquals(1, result.setterCalls);
        assertEquals(PRINTERS, sorted(result));

        List<String> log = LogFiles.of(LOG, "Java_com_kv_config_nat_getETHDevices");
        assertEquals("Begin (SearchTimeout=300)", log.get(0));
        assertEquals("Found 3 devices", log.get(1));
        assertEquals("End", log.get(log.size() - 1));
        assertEquals(2 + 3 * 3 + 1, log.size());
        for (int i = 0; i < 3; i++) {
            assertEquals("ETH Device " + i + ":", log.get(2 + 3 * i));
            assertTrue(log.get(3 + 3 * i).matches(" IP=10\\.77\\.1\\.[123] PORT:9100"), log.get(3 + 3 * i));
            assertTrue(log.get(4 + 3 * i).startsWith(" NAME="), log.get(4 + 3 * i));
        }
    }

    /** Broadcasts come back to this host too, so a socket on port 15000 here sees each query. */
    static DatagramSocket queryListener() throws Exception {
        return new DatagramSocket(new InetSocketAddress(15000));
    }

    /** The next query; one that was sent may come late on a busy machine. */
    static String receive(DatagramSocket listener) throws Exception {
        return receive(listener, 2000);
    }

    static String receive(DatagramSocket listener, int timeoutMs) throws Exception {
        listener.setSoTimeout(timeoutMs);
        byte[] buffer = new byte[64];
        DatagramPacket packet = new DatagramPacket(buffer, buffer.length);
        listener.receive(packet);
        return new String(buffer, 0, packet.getLength(), StandardCharsets.ISO_8859_1);
    }

    /**
     * One cycle: the limited broadcast and the link's broadcast. Its single 10 ms window may
     * pass on a busy machine before a printer answers, so only true answers are asked for.
     */
    @Test
    void searchTimeZeroIsOneCycle() throws Exception {
        try (DatagramSocket listener = queryListener()) {
            RetData result = nat.getETHDevices(0);
            assertTrue(PRINTERS.containsAll(sorted(result)), sorted(result).toString());
            assertEquals(QUERY, receive(listener));
            assertEquals(QUERY, receive(listener));
            assertThrows(SocketTimeoutException.class, () -> receive(listener, 100));
        }
    }

    @Test
    void portTakenFindsNothingAndSendsNothing() throws Exception {
        try (DatagramSocket listener = queryListener()) {
            try (DatagramSocket holder = new DatagramSocket(new InetSocketAddress(15001))) {
                RetData result = nat.getETHDevices(50);
                assertEquals(0, result.errorValue);
                assertEquals(0, result.ethDeviceArray.length);
                assertThrows(SocketTimeoutException.class, () -> receive(listener, 100));
            }
            nat.getETHDevices(0);
            assertEquals(QUERY, receive(listener));
        }
        assertEquals(List.of("Begin (SearchTimeout=50)", "Found 0 devices", "End"),
                LogFiles.of(LOG, "Java_com_kv_config_nat_getETHDevices").subList(0, 3));
    }
}
