// --list-ports over a made-up machine: a folder standing for /dev with its
// by-id links, and one standing for /sys/class/tty.
#include "platform/serial_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(SerialList, ByIdNamesFirstThenTheDevicesOnRealHardware) {
  // An array, not a pointer to the literal, because mkdtemp writes the chosen name over the X's.
  char tmpl[] = "/tmp/r94ports.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  char real[PATH_MAX];
  // The expected link targets are built from this path, so it must hold no symbolic link itself,
  // as it would where /tmp is one.
  ASSERT_NE(realpath(tmpl, real), nullptr);
  const std::string root = real, dev = root + "/dev", sys = root + "/sys";
  fs::create_directories(dev + "/serial/by-id");
  // A plain empty file stands in for the device node, since creating a real one needs privileges.
  auto node = [&](const std::string& name) { std::ofstream(dev + "/" + name) << ""; };
  // name, has a device, 8250 type ("" for none), has a node
  const struct {
    const char* name;
    bool device;
    const char* type;
    bool node;
  } ttys[] = {
      {"ttyS0", true, "4", true},   {"ttyS1", true, "0", true},  // no UART answered
      {"ttyS10", true, "4", true},  {"ttyUSB0", true, "", true},
      {"ttyACM0", true, "", true},  {"tty1", false, "", true},  // a virtual console
      {"ttyUSB1", true, "", false},                             // no node in /dev
  };
  for (const auto& t : ttys) {
    fs::create_directories(sys + "/" + t.name);
    if (t.device) fs::create_directory(sys + "/" + t.name + "/device");
    // No type file at all differs from type 0: ttyUSB0 has none and is listed, ttyS1 has 0 and is
    // left out.
    if (*t.type) std::ofstream(sys + "/" + t.name + "/type") << t.type << "\n";
    if (t.node) node(t.name);
  }
  // Relative to by-id, so two steps up lead to the made-up dev folder.
  fs::create_symlink("../../ttyUSB0", dev + "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
  fs::create_symlink("../../ttyACM0", dev + "/serial/by-id/usb-Arduino_Uno_75-if00");
  fs::create_symlink("../../ttyUSB9", dev + "/serial/by-id/usb-unplugged-if00");  // dangling

  // Each part is sorted by name as text, so ttyS10 comes before ttyUSB0, and the link created
  // second comes first. A linked device appears twice: under its link with the target filled in,
  // then under its own name with an empty target. The dangling link is dropped.
  const std::vector<SerialName> want = {
      {dev + "/serial/by-id/usb-Arduino_Uno_75-if00", dev + "/ttyACM0"},
      {dev + "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", dev + "/ttyUSB0"},
      {dev + "/ttyACM0", ""},
      {dev + "/ttyS0", ""},
      {dev + "/ttyS10", ""},
      {dev + "/ttyUSB0", ""},
  };
  const std::vector<SerialName> got = ListSerialDevices(dev, sys);
  // Stops here on a mismatch, as the loop indexes got by the size of want.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].path, want[i].path) << i;
    EXPECT_EQ(got[i].target, want[i].target) << i;
  }
  fs::remove_all(root);
}

// Missing folders must give an empty list, not an exception.
TEST(SerialList, NothingWhereThereIsNothing) {
  EXPECT_TRUE(ListSerialDevices("/nonexistent/dev", "/nonexistent/sys").empty());
}

}  // namespace
