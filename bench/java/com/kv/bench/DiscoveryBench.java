package com.kv.bench;

import com.kv.config.nat;
import com.kv.test.PrivateNetwork;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.regex.Pattern;

/**
 * How long the network search getETHDevices(T) takes against its search time T, from Java.
 * It broadcasts, so it runs only inside the private network namespace of the test rig,
 * whose three emulated printers answer (tests/portscout/net/NetworkRig.cpp):
 *
 * <pre>
 *   portscout_network_rig printers -- java -Dportscout.library=... -cp ... com.kv.bench.DiscoveryBench
 *       --out FILE [--smoke]
 * </pre>
 */
public final class DiscoveryBench {
    private static final int[] SEARCH_TIMES_MS = {0, 10, 50, 100, 250, 500};
    private static final int PRINTERS = 3;

    public static void main(String[] args) throws Exception {
        SimpleOptions options = SimpleOptions.parse(args, "DiscoveryBench");
        Path out = options.out();
        boolean smoke = options.smoke();
        PrivateNetwork.require();

        Pattern all = Pattern.compile("");
        Timer timer = smoke ? Timer.smoke(all) : new Timer(0.3, 0.5, 5, all);
        for (int searchTime : SEARCH_TIMES_MS) {
            timer.time("discovery/eth/" + searchTime, 0, () -> {
                int found = nat.getETHDevices(searchTime).ethDeviceArray.length;
                // With no time to wait, the search may end before the printers answer.
                if (searchTime >= 50 && found != PRINTERS)
                    throw new IllegalStateException("getETHDevices(" + searchTime + ") found " + found + " printers");
                return found;
            });
        }
        Files.writeString(out, timer.json());
    }
}
