#include "CPortCom.h"

#include "printerbridge/SysfsFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const std::string TTY_CLASS_DIR = "/sys/class/tty/";
const char* const SERIAL8250_DRIVER = "serial8250";
}  // namespace

std::list<std::string> PortCom::getComList()
{
    std::list<std::string> comList;
    std::list<std::string> comList8250;

    // One listing of the whole directory, taken before any entry is looked at, then
    // walked from its end. (opendir/readdir rather than scandir, whose internal opendir
    // bypasses the interposed file functions that the sysfs test rig relies on.)
    std::vector<std::string> names;
    if (DIR* dir = opendir(TTY_CLASS_DIR.c_str())) {
        while (struct dirent* entry = readdir(dir))
            names.emplace_back(entry->d_name);
        closedir(dir);
    } else {
        perror("scandir");
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (*it != "." && *it != "..")
            register_comport(comList, comList8250, TTY_CLASS_DIR + *it);
    }

    probe_serial8250_comports(comList, comList8250);
    return comList;
}

// Only a tty whose "device" entry is itself a link is backed by a device driver.
std::string PortCom::get_driver(const std::string& tty)
{
    const std::string strDevice = tty + "/device";
    struct stat st;
    if (lstat(strDevice.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::string();
    return SysfsFiles::DriverName(strDevice);
}

void PortCom::register_comport(std::list<std::string>& comList, std::list<std::string>& comList8250,
                               const std::string& dir)
{
    const std::string strDriver = get_driver(dir);
    if (strDriver.empty())
        return;
    const std::string strDevPath = "/dev/" + SysfsFiles::LastComponent(dir);
    if (strDriver == SERIAL8250_DRIVER)
        comList8250.push_back(strDevPath);
    else
        comList.push_back(strDevPath);
}

void PortCom::probe_serial8250_comports(std::list<std::string>& comList, std::list<std::string> comList8250)
{
    for (const std::string& strPath : comList8250) {
        int fd = open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            continue;
        serial_struct serinfo{};
        if (ioctl(fd, TIOCGSERIAL, &serinfo) == 0 && serinfo.type != PORT_UNKNOWN)
            comList.push_back(strPath);
        close(fd);
    }
}
