/*
 * Tests the lookup that turns a serial number into the /dev path of a tty bound to a given driver,
 * against an emulated USB tree in sysfs. Each test builds devices on the bus, binds the driver by
 * placing driver links below device and interface directories, and adds tty directories. It then
 * checks the returned path and the log lines the lookup writes. The order in which the system
 * lists directories decides which device and interface are searched first. A root-hub fallback
 * reaches children that /sys/bus/usb/devices does not list.
 */
#include "ports/ComPortUsb.h"

#include "UmockdevText.h"
#include "UsbLogFixture.h"

#include <dirent.h>
#include <sys/stat.h>

using usbtest::DeviceModel;
using usbtest::InterfaceModel;
using usbtest::LinkToSys;
using usbtest::RootHubPath;

namespace
{
// Driver name passed to the lookup; every bind link in these tests ends in bus/<bus>/drivers/
// followed by this name.
const char* const kDriver = "kestavvcom";
// Written into the buffer before each lookup, so a lookup that finds nothing can be checked for
// leaving the buffer unchanged.
const char* const kUntouched = "untouched";

// Builds a device whose first interface has class 0xFF, names strDriver as its driver, and lists
// one tty per name given; an empty list gives a bound interface with no tty yet.
DeviceModel VComDevice(const std::string& strSerial, const std::string& strDriver, std::vector<std::string> ttys)
{
    DeviceModel model;
    model.serial = strSerial;
    model.interfaces[0].interfaceClass = 0xFF;
    model.interfaces[0].driver = strDriver;
    for (const std::string& tty : ttys)
        model.interfaces[0].ttys.push_back({tty, ""});
    return model;
}

// Subdirectories in the order the system lists them, which is the order the lookup walks.
std::vector<std::string> ListedSubdirectories(const std::string& strDir)
{
    // stat follows symbolic links, so entries that are links to directories count as
    // subdirectories. A folder that cannot be opened yields an empty list.
    std::vector<std::string> names;
    DIR* pDir = opendir(strDir.c_str());
    if (pDir == nullptr)
        return names;
    while (const dirent* pEntry = readdir(pDir)) {
        struct stat st;
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != ".." && stat((strDir + "/" + strName).c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode))
            names.push_back(strName);
    }
    closedir(pDir);
    return names;
}

// rfind gives npos when there is no slash, and npos + 1 wraps to 0, so the whole string is
// returned: "/a/1-1" gives "1-1", "1-1" stays "1-1".
std::string LastComponent(const std::string& strPath) { return strPath.substr(strPath.rfind('/') + 1); }

class VComLookupTest : public UsbLogFixture
{
protected:
    // The lookup's answer for the serial: the device path, or "" when it finds none (and
    // then it must have left the buffer alone).
    std::string Lookup(const char* strSerial)
    {
        // The buffer has the size the lookup's class declares, TEXT_SIZE.
        char strDevPath[CComPortUsb::TEXT_SIZE];
        snprintf(strDevPath, sizeof strDevPath, "%s", kUntouched);
        if (CComPortUsb::FindDevFromVComSN(kDriver, strSerial, strDevPath))
            return strDevPath;
        EXPECT_STREQ(strDevPath, kUntouched);
        return std::string();
    }

    // Binds the driver to a directory below sysfs (a path below /sys).
    void Bind(const std::string& sysPath, const std::string& strName, const std::string& strBus = "usb")
    {
        // With an empty name the "driver" link sits in sysPath itself. Otherwise it sits in a
        // child: Bind(itf, "ttyKV3", "usb-serial") puts itf/ttyKV3/driver, linked toward
        // bus/usb-serial/drivers/kestavvcom.
        const std::string strLinkDir = strName.empty() ? sysPath : sysPath + "/" + strName;
        m_bus.SetLink(sysPath, strName.empty() ? "driver" : strName + "/driver",
                      LinkToSys(strLinkDir, "bus/" + strBus + "/drivers/" + kDriver));
    }

    // A tty directory of the driver below an interface directory.
    void AddTty(const std::string& interfacePath, const std::string& strTty)
    {
        // A tty is only a child directory carrying a driver link on the usb-serial bus; nothing
        // else about it is emulated.
        Bind(interfacePath, strTty, "usb-serial");
    }

    // Directories of the interfaces of a device in listing order.
    static std::vector<std::string> ListedInterfaces(const std::string& devicePath)
    {
        std::vector<std::string> interfaces;
        for (const std::string& name : ListedSubdirectories("/sys" + devicePath)) {
            // Interface directories are told apart from other children by ":1." in the name, as in
            // "1-1:1.0".
            if (name.find(":1.") != std::string::npos)
                interfaces.push_back(devicePath + "/" + name);
        }
        return interfaces;
    }
};

TEST_F(VComLookupTest, FindsTheTtyOfTheInterfaceBoundToTheDriver)
{
    m_bus.AddSysfsDevice(VComDevice("VC01", kDriver, {"ttyKV0"}));
    m_bus.AddSysfsDevice(VComDevice("vc02", kDriver, {"ttyKV1"}));
    m_bus.AddSysfsDevice(VComDevice("VC03", "KestavVCOM", {"ttyKV2"}));
    m_bus.AddSysfsDevice(VComDevice("VC04", "zelnix", {"ttyZX0"}));
    struct Case
    {
        const char* strSerial;
        const char* strExpected;
    };
    // Serials match without regard to case in both directions, as does the driver name. A prefix
    // ("VC0") or a serial under another driver finds nothing.
    const Case cases[] = {
        {"VC01", "/dev/ttyKV0"},
        {"VC02", "/dev/ttyKV1"},  // serial file in lower case
        {"vc01", "/dev/ttyKV0"},
        {"VC03", "/dev/ttyKV2"},  // driver links in another case
        {"VC04", ""},             // another driver
        {"VC0", ""},
        {"ABSENT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strSerial);
        EXPECT_EQ(Lookup(c.strSerial), c.strExpected);
    }
}

TEST_F(VComLookupTest, LogsTheIdentityAndTheDirectoriesItWalks)
{
    const std::string device = m_bus.AddSysfsDevice(VComDevice("VC01", kDriver, {"ttyKV0"}));
    EXPECT_EQ(Lookup("VC01"), "/dev/ttyKV0");
    const std::string listed = "/sys/bus/usb/devices/" + LastComponent(device);
    EXPECT_TRUE(Logged("[FindDevFromVComSN] dirpathhub: " + listed));
    EXPECT_TRUE(Logged("[FindDevFromVComSN] lVid: 31324"));
    EXPECT_TRUE(Logged("[FindDevFromVComSN] lPid: 1"));
    EXPECT_TRUE(Logged("[FindDevFromVComSN] sn: VC01"));
    EXPECT_TRUE(Logged("[FindDevFromVComSN] drvname: kestavvcom"));
    EXPECT_TRUE(Logged("[FindDevFromVComSN]intpath: " + listed + "/" + LastComponent(device) + ":1.0/ttyKV0"));
}

TEST_F(VComLookupTest, DriverBoundWithoutATtyYetFindsNothing)
{
    // The interface is bound but has no tty child, so the walk ends without a path.
    m_bus.AddSysfsDevice(VComDevice("EARLY", kDriver, {}));
    EXPECT_EQ(Lookup("EARLY"), "");
}

TEST_F(VComLookupTest, OnlyTheFirstListedBoundInterfaceIsSearched)
{
    DeviceModel model = VComDevice("TWOIF", "", {});
    model.interfaces.push_back(model.interfaces[0]);
    const std::string device = m_bus.AddSysfsDevice(model);
    const std::vector<std::string> interfaces = ListedInterfaces(device);
    ASSERT_EQ(interfaces.size(), 2u);
    // Both interfaces are bound at the interface level; only their tty children differ.
    Bind(interfaces[0], "");
    Bind(interfaces[1], "");

    AddTty(interfaces[1], "ttyKV9");
    // A tty on the second listed interface alone is not found; once the first gets one, that one
    // is returned.
    EXPECT_EQ(Lookup("TWOIF"), "");
    AddTty(interfaces[0], "ttyKV8");
    EXPECT_EQ(Lookup("TWOIF"), "/dev/ttyKV8");
}

TEST_F(VComLookupTest, EndpointAndPowerDirectoriesAndPlainFilesAreNeverTheTty)
{
    const std::string device = m_bus.AddSysfsDevice(VComDevice("EPDIRS", kDriver, {}));
    const std::string itf = ListedInterfaces(device).at(0);
    // These children carry driver links yet are logged and passed over. The plain file is not even
    // logged as an intpath.
    Bind(itf, "ep_81");
    Bind(itf, "power");
    m_bus.SetAttribute(itf, "ttyFILE", "not a directory\n");

    EXPECT_EQ(Lookup("EPDIRS"), "");
    const std::string listed = "/sys/bus/usb/devices/" + LastComponent(device) + "/" + LastComponent(itf);
    EXPECT_TRUE(Logged("[FindDevFromVComSN]intpath: " + listed + "/ep_81"));
    EXPECT_TRUE(Logged("[FindDevFromVComSN]intpath: " + listed + "/power"));
    EXPECT_FALSE(Logged("[FindDevFromVComSN]intpath: " + listed + "/ttyFILE"));

    AddTty(itf, "ttyKV3");
    EXPECT_EQ(Lookup("EPDIRS"), "/dev/ttyKV3");
}

TEST_F(VComLookupTest, FirstListedDeviceThatYieldsATtyWins)
{
    // Two devices with the same serial. The listing order of /sys/bus/usb/devices, not the order
    // of creation, decides which one is searched first.
    const std::string a = m_bus.AddSysfsDevice(VComDevice("DUPE", kDriver, {}));
    const std::string b = m_bus.AddSysfsDevice(VComDevice("DUPE", kDriver, {}));
    std::vector<std::string> order;
    for (const std::string& name : ListedSubdirectories("/sys/bus/usb/devices")) {
        if (name == LastComponent(a) || name == LastComponent(b))
            order.push_back(name == LastComponent(a) ? a : b);
    }
    ASSERT_EQ(order.size(), 2u);

    // With only the second listed device holding a tty, the lookup moves on to it. After the first
    // also gets one, the first wins.
    AddTty(ListedInterfaces(order[1]).at(0), "ttySECOND");
    EXPECT_EQ(Lookup("DUPE"), "/dev/ttySECOND");
    AddTty(ListedInterfaces(order[0]).at(0), "ttyFIRST");
    EXPECT_EQ(Lookup("DUPE"), "/dev/ttyFIRST");
}

TEST_F(VComLookupTest, DeviceWithVendorZeroIsNotSearchedDirectly)
{
    DeviceModel model = VComDevice("ZERO", kDriver, {"ttyKV4"});
    // With vendor 0 the device is skipped in the direct walk, even though its interface is bound
    // and has a tty.
    model.vendorId = 0;
    m_bus.AddSysfsDevice(model);
    EXPECT_EQ(Lookup("ZERO"), "");
}

// The fallback searches the children of a root hub whose own serial matches. A child that
// /sys/bus/usb/devices does not list shows that only the fallback reached it.
TEST_F(VComLookupTest, RootHubFallbackSearchesTheHubsChildren)
{
    struct Case
    {
        const char* strName;
        const char* strHubVendor;
    };
    // The fallback succeeds whether the hub's own vendor file holds a real id or zeros.
    const Case cases[] = {{"complete hub identity, no tty of its own", "1d6b"}, {"hub vendor 0000", "0000"}};
    // Each case makes a new root hub on its own bus number, so serials (HUB2, HUB3) and child
    // names ("2-9", "3-9") never collide between cases.
    int bus = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        const std::string strSerial = "HUB" + std::to_string(bus);
        m_bus.AddRootHub(bus, strSerial);
        const std::string hub = RootHubPath(bus);
        m_bus.SetAttribute(hub, "idVendor", std::string(c.strHubVendor) + "\n");
        const std::string child = std::to_string(bus) + "-9";
        m_bus.SetAttribute(hub, child + "/idVendor", "7a5c\n");
        m_bus.SetAttribute(hub, child + "/idProduct", "0001\n");
        m_bus.SetAttribute(hub, child + "/serial", strSerial + "\n");
        // The child's interface directory "<bus>-9:1.0" is created by binding it under the child,
        // then given a tty.
        Bind(hub + "/" + child, child + ":1.0");
        AddTty(hub + "/" + child + "/" + child + ":1.0", "ttyHUB" + std::to_string(bus));

        EXPECT_EQ(Lookup(strSerial.c_str()), "/dev/ttyHUB" + std::to_string(bus));
        // The dirpath goes through the usbN entry, showing the child was reached through the hub
        // and not listed directly.
        EXPECT_TRUE(Logged("[FindDevFromVComSN]dirpath: /sys/bus/usb/devices/usb" + std::to_string(bus) + "/" + child));
        ++bus;
    }
}

TEST_F(VComLookupTest, FallbackSkipsChildrenOfDevicesThatAreNoRootHub)
{
    DeviceModel model = VComDevice("NOHUB", "", {});
    model.vendorId = 0;
    const std::string device = m_bus.AddSysfsDevice(model);
    const std::string child = LastComponent(device) + ".1";
    m_bus.SetAttribute(device, child + "/idVendor", "7a5c\n");
    m_bus.SetAttribute(device, child + "/idProduct", "0001\n");
    m_bus.SetAttribute(device, child + "/serial", "NOHUB\n");
    Bind(device + "/" + child, child + ":1.0");
    AddTty(device + "/" + child + "/" + child + ":1.0", "ttyKV5");

    // The child is walked (its dirpath is logged below) and has a matching serial and a tty, yet
    // no path comes back, because its parent is not a root hub.
    EXPECT_EQ(Lookup("NOHUB"), "");
    EXPECT_TRUE(Logged("[FindDevFromVComSN]dirpath: /sys/bus/usb/devices/" + LastComponent(device) + "/" + child));
}
}  // namespace
