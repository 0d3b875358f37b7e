#pragma once
// The simulated PLCs as USB HID devices: a umockdev test bed with one hidraw device per PLC
// (vendor 0xFFFF, product 0x1113, manufacturer "KORVANEX"), whose feature reports feed the
// PLC's QRSP responder. A program that uses hidapi sees them when it runs with umockdev's
// preload library and UMOCKDEV_DIR=Dir() in its environment.

#include <memory>
#include <string>
#include <vector>

namespace plcsim {

class PlcSim;

class UsbHidBed {
public:
    // Serves `plcs` (not owned; they outlive the bed) as /dev/hidraw0, 1, ... Throws
    // std::runtime_error when the test bed cannot be made.
    explicit UsbHidBed(const std::vector<PlcSim*>& plcs);
    ~UsbHidBed();  // removes the test bed's folder
    UsbHidBed(const UsbHidBed&) = delete;
    UsbHidBed& operator=(const UsbHidBed&) = delete;

    std::string Dir() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plcsim
