package com.kv.test;

import java.nio.file.Files;
import java.nio.file.Path;

/**
 * The guard before every network discovery from Java: the query is broadcast, so it may go
 * out only inside the private network namespace that the network rig made for this JVM
 * (tests/portscout/net/NetworkRig.cpp), which it names in PORTSCOUT_PRIVATE_NET.
 */
public final class PrivateNetwork {
    private PrivateNetwork() {
    }

    /** Throws unless this process runs in the rig's namespace. */
    public static void require() throws Exception {
        String expected = System.getenv("PORTSCOUT_PRIVATE_NET");
        String actual = Files.readSymbolicLink(Path.of("/proc/self/ns/net")).toString();
        if (expected == null || expected.isEmpty() || !expected.equals(actual))
            throw new IllegalStateException("not inside the network rig's private namespace (" + actual
                    + "); run through portscout_network_rig, nothing is sent otherwise");
    }
}
