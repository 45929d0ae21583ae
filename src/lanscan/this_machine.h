// This machine's own row: the ARP table never lists the machine's own addresses, so its record
// comes from its interfaces instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lanscan/lanscan.h"

namespace pelloran::lanscan {

// One IPv4 address of an interface that is up, with that interface's hardware address.
struct OwnInterface {
  std::string ip;        // dotted decimal
  int prefixLength = 0;  // of the network the address is on, 0..32
  std::string mac;       // "aa:bb:cc:dd:ee:ff"; empty when the interface has none
};

// A record for each own address on a network that one of the ARP entries is on: its address,
// its interface's MAC, this machine's name (cleaned and shortened like a looked-up one) and
// IsSelf. Addresses that are no ordinary device's (loopback, link-local ...) and MACs that
// stand for none (all zeros, broadcast) are left out. No ARP entry, no record: nothing shows the
// network in use.
std::vector<Device> thisMachineRecords(const std::vector<Device>& arp,
                                       const std::vector<OwnInterface>& own,
                                       std::string_view hostName);

// True when ip lies on the network of `network`/prefixLength.
bool onNetwork(std::string_view ip, std::string_view network, int prefixLength);

// The records for this scan's ARP entries, from the platform's interfaces and host name.
std::vector<Device> thisMachine(const std::vector<Device>& arp);

// ---- the platform's half: this_machine_linux.cpp / this_machine_windows.cpp ----
// Every IPv4 address of every interface that is up and not loopback; empty when the list
// cannot be read.
std::vector<OwnInterface> ownInterfaces();
// The machine's own name as the system knows it; empty when it cannot be read.
std::string machineHostName();

}  // namespace pelloran::lanscan
