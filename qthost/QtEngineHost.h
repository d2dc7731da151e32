#pragma once
// Lends an update component the Qt event loop of the program it runs in (see engine/EngineHost.h):
// a QTimer follows the job's ticks and calls its tick handler, pending events are processed while
// a transfer waits (so that a Cancel button answers), a hand-over that closes the host quits the
// loop, and the application's name is QCoreApplication's. Qt Core only.
namespace vellum {

class TtqVellum;

// The timer lives with the component's host hooks: it goes when the component goes, or when
// another host is set.
void UseQtEventLoop(TtqVellum& component);

}  // namespace vellum
