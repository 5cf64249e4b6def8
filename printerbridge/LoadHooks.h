#pragma once
// What the dynamic loader runs when it loads and unloads the Linux library (exported, and
// called by the tests to start from an empty port table).

extern "C" {
// Empties every slot of the port table.
void printerbridge_load();
// Does nothing: ports still open at unload stay open until the process ends.
void printerbridge_unload();
}
