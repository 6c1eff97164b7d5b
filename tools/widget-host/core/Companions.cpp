/*
 * Turns a bare file name into a path under NESK_LIBEXEC_FROM_BIN, which besideProgram then
 * resolves; a new companion needs only its name and a declaration.
 */
#include "Companions.hpp"

#include "foundation/ProgramLocation.hpp"

namespace widgethost {
namespace {

std::filesystem::path companion(const char* name) { return foundation::besideProgram(std::filesystem::path(NESK_LIBEXEC_FROM_BIN) / name); }

}  // namespace

std::filesystem::path extensionProgram() { return companion("NeskMacWidgets"); }
std::filesystem::path drawingModule() { return companion("libtoolkit_draw.so"); }
std::filesystem::path liveModule() { return companion("libwidget_host_live.so"); }

}  // namespace widgethost
