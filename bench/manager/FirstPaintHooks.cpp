// The run hooks of the manager's bench build (vellum-manager-firstpaint): the shipped program's
// main(), libraries and payloads, ending at the window's first paint.
#include "bench/manager/FirstPaint.h"
#include "manager/RunHooks.h"
#include "manager/TForm1.h"

namespace vellum::manager {
namespace {

class FirstPaintHooks : public RunHooks {
public:
    void Shown(TForm1& window) override { bench::ExitAtFirstPaint(window); }
};

}  // namespace

std::unique_ptr<RunHooks> MakeRunHooks() { return std::make_unique<FirstPaintHooks>(); }

}  // namespace vellum::manager
