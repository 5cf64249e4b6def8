package com.kv.config;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * A Java side whose classes lack what the library looks up: its own class loader holds a
 * RetData without "Set_usbDeviceArray", a VirtualCOMDevice without "SerialNumber" and no
 * COMPort (the jar named by "portscout.variant"). The natives then return null with the
 * lookup's error pending, which reaches Java as that error, and make no further JNI call
 * (-Xcheck:jni would complain). Runs on the launcher's "devices" scenario.
 */
class NatMissingMembersTest {
    static Class<?> variantNat;

    @BeforeAll
    static void loadVariant() throws Exception {
        URL jar = Path.of(System.getProperty("portscout.variant")).toUri().toURL();
        ClassLoader loader = new URLClassLoader(new URL[] {jar}, ClassLoader.getPlatformClassLoader());
        variantNat = Class.forName("com.kv.config.nat", true, loader);
    }

    static Throwable failureOf(String nativeName) throws Exception {
        try {
            variantNat.getMethod(nativeName).invoke(null);
        } catch (InvocationTargetException e) {
            return e.getCause();
        }
        throw new AssertionError(nativeName + " returned without an error");
    }

    @Test
    void missingSetterReachesJavaAsNoSuchMethodError() throws Exception {
        Throwable failure = failureOf("getUSBDevices");
        assertInstanceOf(NoSuchMethodError.class, failure);
        assertTrue(failure.getMessage().contains("Set_usbDeviceArray"), failure.getMessage());
    }

    @Test
    void missingElementClassReachesJavaAsNoClassDefFoundError() throws Exception {
        Throwable failure = failureOf("getCOMPorts");
        assertInstanceOf(NoClassDefFoundError.class, failure);
        assertTrue(failure.getMessage().contains("com/kv/config/COMPort"), failure.getMessage());
    }

    @Test
    void missingFieldReachesJavaAsNoSuchFieldError() throws Exception {
        Throwable failure = failureOf("getVirtualCOMPorts");
        assertInstanceOf(NoSuchFieldError.class, failure);
        assertTrue(failure.getMessage().contains("SerialNumber"), failure.getMessage());
    }

    @Test
    void nativesWhoseMembersArePresentStillWork() throws Exception {
        Object result = variantNat.getMethod("getAPIVersion").invoke(null);
        assertEquals("0.08", result.getClass().getField("strData1").get(result));
    }
}
