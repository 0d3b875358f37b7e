/*
 * Builds a umockdev test bed in which each given PlcSim appears as a USB device with a hidraw
 * node, and answers that node's ioctls from the PLC. The constructor writes a sysfs description
 * for each device and makes /dev/hidrawN a symlink to a fresh pseudo terminal, so the node carries
 * real device numbers. It then attaches an ioctl handler whose two signal callbacks share one
 * HidDevice. Each time the node is opened, OnConnected swaps in a new PacketLink from the PLC.
 * OnIoctl copies the current link under the mutex and serves feature reports: a set passes the
 * report's text to Put, and a get fills the report from Take.
 */
#include "sim/usb/UsbHidBed.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "sim/PlcSim.h"

namespace plcsim {

namespace {

// HIDIOCSFEATURE and HIDIOCGFEATURE encode the buffer length in the request, so only requests made
// with exactly this size match in OnIoctl.
constexpr std::size_t kReportSize = 65;  // report id 0 and 64 bytes of text

// One hidraw device: the PLC behind it and the connection of the program that has it open.
struct HidDevice {
    // Set by the constructor and not owned; OnConnected asks it for each new link.
    PlcSim* plc = nullptr;
    // N in /dev/hidrawN, and the source of every number in the device's sysfs description.
    int index = 0;
    // Master side of the pseudo terminal that the node links to; held until ~Impl closes it.
    int ptyMaster = -1;
    UMockdevIoctlBase* handler = nullptr;
    // Guards only link, which OnConnected writes and OnIoctl reads from umockdev's thread.
    std::mutex mutex;
    // A shared_ptr, so an ioctl that copied the old link keeps using it while a reopen replaces
    // it.
    std::shared_ptr<PacketLink> link;  // replaced whenever the device is opened again
};

// Describes four nested sysfs nodes (USB device, interface, hid, hidraw); for i = 0 this gives
// port 1-1, DEVNUM 2, serial ending in 1 and /dev/hidraw0. MAJOR, MINOR and dev take the pseudo
// terminal's numbers, so they match the file a program opens.
std::string Description(int i, unsigned major, unsigned minor) {
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(i + 1);
    const std::string intf = usb + "/1-" + std::to_string(i + 1) + ":1.0";
    char hidName[32];
    // %04X pads i + 1 to four hex digits: i = 0 gives the suffix 0001 and i = 15 gives 0010.
    std::snprintf(hidName, sizeof hidName, "0003:FFFF:1113.%04X", i + 1);
    const std::string hid = intf + "/" + hidName;
    const std::string raw = hid + "/hidraw/hidraw" + std::to_string(i);
    // The hidraw node's device link climbs three levels, from .../hidraw/hidrawN up to the
    // interface, and then names the hid node.
    return "P: " + usb +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: BUSNUM=001\nE: DEVNUM=" + std::to_string(i + 2) +
           "\nA: idVendor=ffff\nA: idProduct=1113\nA: bcdDevice=0100\nA: manufacturer=KORVANEX"
           "\nA: product=Simulated PLC\nA: serial=SIM" + std::to_string(i + 1) + "\nA: busnum=1\nA: devnum=" +
           std::to_string(i + 2) +
           "\n\nP: " + intf + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=00\n"
           "\nP: " + hid + "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:0000FFFF:00001113\nE: HID_NAME=KORVANEX Simulated PLC"
           "\nE: HID_UNIQ=\n"
           "\nP: " + raw + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw" + std::to_string(i) +
           "\nE: MAJOR=" + std::to_string(major) + "\nE: MINOR=" + std::to_string(minor) +
           "\nA: dev=" + std::to_string(major) + ":" + std::to_string(minor) + "\nL: device=../../../" + hidName + "\n";
}

// The program opened the device (again): a fresh connection, as after plugging it in.
void OnConnected(UMockdevIoctlBase*, UMockdevIoctlClient*, gpointer data) {
    auto* device = static_cast<HidDevice*>(data);
    // The link is made before the lock is taken, so the PLC call never holds the mutex; OnIoctl
    // sees either the old link or the new one.
    auto link = device->plc->OpenPacketLink();
    std::lock_guard lock(device->mutex);
    device->link = std::move(link);
}

// Runs on umockdev's worker thread: it must not block.
gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    auto* device = static_cast<HidDevice*>(data);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // Copied under the lock and used without it, so Put and Take never hold the mutex.
    std::shared_ptr<PacketLink> link;
    {
        std::lock_guard lock(device->mutex);
        link = device->link;
    }

    // Answered before the link check, so it works even with no link; the descriptor size is always
    // 0.
    if (request == HIDIOCGRDESCSIZE) {
        GError* error = nullptr;
        // Follows the pointer in the ioctl argument; if it cannot be reached, the caller gets
        // EFAULT, as with a bad pointer.
        UMockdevIoctlData* size = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), &error);
        if (!size) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        const int descriptorSize = 0;
        std::memcpy(size->data, &descriptorSize, sizeof descriptorSize);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(size);
        return TRUE;
    }
    const bool set = request == HIDIOCSFEATURE(kReportSize);
    const bool get = request == HIDIOCGFEATURE(kReportSize);
    // Any other request, including a feature report of another length, gets ENOTTY.
    if (!set && !get) {
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
    // There is no link before the first client-connected signal, and a Gone link means the PLC
    // dropped it.
    if (!link || link->Gone()) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);  // what a pulled device answers
        return TRUE;
    }
    GError* error = nullptr;
    UMockdevIoctlData* report = umockdev_ioctl_data_resolve(arg, 0, kReportSize, &error);
    if (!report) {
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return TRUE;
    }
    std::uint8_t* bytes = report->data;
    if (bytes[0] != 0) {  // the PLC has only report 0: the device stalls on any other
        umockdev_ioctl_client_complete(client, -1, EPIPE);
        g_object_unref(report);
        return TRUE;
    }
    // A set sends the text up to the first zero byte: "ABC\0…" puts 3 bytes, and 64 non-zero bytes
    // put all 64.
    if (set) {
        std::size_t length = 0;
        while (length < kReportSize - 1 && bytes[1 + length] != 0) ++length;
        link->Put(bytes + 1, length);
    } else {
        // Asks for at most 64 bytes; the zero fill pads shorter text, so a get of "OK" returns
        // "OK" followed by 62 zeros.
        const std::string text = link->Take(kReportSize - 1);
        std::memset(bytes + 1, 0, kReportSize - 1);
        std::memcpy(bytes + 1, text.data(), text.size());
    }
    // Checked again, because the link may have gone during Put or Take; the call then fails
    // instead of reporting a stale success.
    if (link->Gone()) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
    } else {
        // Success returns the full report length, 65.
        umockdev_ioctl_client_complete(client, static_cast<glong>(kReportSize), 0);
    }
    g_object_unref(report);
    return TRUE;
}

}  // namespace

// Devices are held by unique_ptr because the handlers hold raw HidDevice pointers, and these must
// stay put while the vector grows.
struct UsbHidBed::Impl {
    UMockdevTestbed* bed = nullptr;
    std::string dir;
    std::vector<std::unique_ptr<HidDevice>> devices;

    // Detaches each handler before the vector frees its HidDevice, then drops the bed.
    ~Impl() {
        for (auto& d : devices) {
            if (d->handler) {
                umockdev_testbed_detach_ioctl(bed, ("/dev/hidraw" + std::to_string(d->index)).c_str(), nullptr);
                g_object_unref(d->handler);
            }
            if (d->ptyMaster >= 0) ::close(d->ptyMaster);
        }
        if (bed) g_object_unref(bed);  // removes the folder
        std::error_code ignored;
        // Clears whatever remains of the folder and ignores any error.
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

// If the constructor throws, impl_ is already built, so ~Impl undoes the devices pushed so far.
UsbHidBed::UsbHidBed(const std::vector<PlcSim*>& plcs) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.bed = umockdev_testbed_new();
    if (!s.bed) throw std::runtime_error("cannot make the umockdev test bed");
    gchar* root = umockdev_testbed_get_root_dir(s.bed);
    s.dir = root;
    g_free(root);
    // The symlinks for the nodes are created in this folder.
    std::filesystem::create_directories(s.dir + "/dev");

    for (std::size_t i = 0; i < plcs.size(); ++i) {
        auto device = std::make_unique<HidDevice>();
        device->plc = plcs[i];
        device->index = static_cast<int>(i);
        // hidapi finds a device's strings through the device number of its open file, which the
        // preload does not fake: the node is a real pty, and the device carries its numbers.
        device->ptyMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // grantpt and unlockpt must both succeed before the slave side is usable and ptsname can
        // name it.
        if (device->ptyMaster < 0 || ::grantpt(device->ptyMaster) != 0 || ::unlockpt(device->ptyMaster) != 0)
            throw std::runtime_error(std::string("cannot open a pseudo terminal: ") + std::strerror(errno));
        const std::string pts = ::ptsname(device->ptyMaster);
        struct stat info{};
        // st_rdev of the slave supplies the major and minor numbers for the description.
        if (::stat(pts.c_str(), &info) != 0)
            throw std::runtime_error("cannot look at " + pts + ": " + std::strerror(errno));

        GError* error = nullptr;
        const std::string description = Description(device->index, major(info.st_rdev), minor(info.st_rdev));
        if (!umockdev_testbed_add_from_string(s.bed, description.c_str(), &error)) {
            const std::string why = error ? error->message : "?";
            g_clear_error(&error);
            throw std::runtime_error("cannot describe the USB device: " + why);
        }
        const std::string node = "/dev/hidraw" + std::to_string(i);
        // Clears any file the description left at the node path, because create_symlink throws
        // when its target exists.
        std::filesystem::remove(s.dir + node);
        std::filesystem::create_symlink(pts, s.dir + node);

        device->handler = umockdev_ioctl_base_new();
        // device.get() stays valid after the move into devices, because moving a unique_ptr does
        // not move the HidDevice.
        g_signal_connect(device->handler, "handle-ioctl", G_CALLBACK(OnIoctl), device.get());
        g_signal_connect(device->handler, "client-connected", G_CALLBACK(OnConnected), device.get());
        if (!umockdev_testbed_attach_ioctl(s.bed, node.c_str(), device->handler, &error)) {
            const std::string why = error ? error->message : "?";
            g_clear_error(&error);
            throw std::runtime_error("cannot serve " + node + ": " + why);
        }
        s.devices.push_back(std::move(device));
    }
}

UsbHidBed::~UsbHidBed() = default;

// The folder a client uses as its UMOCKDEV_DIR.
std::string UsbHidBed::Dir() const { return impl_->dir; }

}  // namespace plcsim
