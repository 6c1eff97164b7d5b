#pragma once

#include "extensionkit/NSExtensionRequestHandling.hpp"

namespace extensionkit {

// The process entry of a request-handling extension started by a browser as its native-messaging host.
// Serves the requests on standard input and output, making a new principal-class instance with
// makeHandler for each, until the browser closes the input. The arguments are the browser's (the
// caller's origin first) and are not needed to serve; only --help (or -h) among them is read: it prints
// a short usage and returns at once, without reading the input (1 when the usage could not be written).
// Returns the process's exit status: 0 when the input ended or the browser went away, 1 when a request
// was left uncompleted.
int NSExtensionMain(int argc, char* argv[], const PrincipalClassFactory& makeHandler);

}  // namespace extensionkit
