#pragma once
// IPv4 TCP over POSIX sockets, non-blocking throughout: the event-loop thread never
// waits on the network. Listeners set address reuse so that a restarted program can
// bind its port again at once. Result codes are errno values (0 = success).

#include "host/VexohostNet.h"

namespace VexokivHostNet {

VexohostNet::FactoryPtr New();

}  // namespace VexokivHostNet
