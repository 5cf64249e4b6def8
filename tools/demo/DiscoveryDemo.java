import com.kv.config.ETHDevice;
import com.kv.config.RetData;
import com.kv.config.nat;
import com.kv.test.PrivateNetwork;

/**
 * Searches the network for printers through the discovery library and lists what answered.
 * Runs only inside the private network that portscout_network_rig makes, where emulated
 * printers answer the broadcast query; it refuses to send anywhere else.
 */
public final class DiscoveryDemo {
    public static void main(String[] args) throws Exception {
        PrivateNetwork.require();
        int searchTime = args.length > 0 ? Integer.parseInt(args[0]) : 300;
        System.out.println("Searching the private network for " + searchTime + " ms ...");
        RetData result = nat.getETHDevices(searchTime);
        System.out.println("Found " + result.ethDeviceArray.length + " printer(s):");
        for (ETHDevice device : result.ethDeviceArray)
            System.out.println("  " + device.IPAddress + " (port 9100)  \"" + device.DeviceName + "\"");
    }
}
