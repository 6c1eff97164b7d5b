/* The xdg-output protocol's interface tables, which wayland-scanner writes into the build folder: compiled
   from here, so that nothing built names that folder. */
#include "xdg-output-unstable-v1-protocol.c"
