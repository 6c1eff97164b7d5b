/* The xdg-output protocol's interface tables, which wayland-scanner writes into the build folder: compiled
   from here (and named by a #line of their own), so that nothing built names that folder. */
#include "xdg-output-unstable-v1-protocol.c"
