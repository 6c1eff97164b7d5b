/*
 * Hands control to NSExtensionMain, naming the handler by type; its result becomes the exit
 * status.
 */
#include "SafariWebExtensionHandler.hpp"
#include "extensionkit/NSExtensionMain.hpp"

int main(int argc, char* argv[]) {
    return extensionkit::NSExtensionMain(argc, argv, extensionkit::principalClass<SafariWebExtensionHandler>());
}
