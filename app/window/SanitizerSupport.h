#pragma once
// In builds with the address sanitizer, pins every loaded library (the graphics
// driver's among them) so that leak reports can tell the driver's allocations from
// the game's; does nothing otherwise.
namespace ledgerdash {
void KeepGraphicsLibrariesLoaded();
}
