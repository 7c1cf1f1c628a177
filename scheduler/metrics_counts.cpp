// The metrics' counters, bumped at the decision points of the steps: a look at the shutdown's
// time that found the machine in use (an extension's probe step, the window's first step, the
// last look before a power off, a look during a notice), and each shutdown request made.
#include "service/service_module.h"

void ServiceModule::CountPostponement() {
    if (hostPassAbandoned) return;  // a stop ended the look: nothing was seen
    const int cause = static_cast<int>(lastUseCause);
    if (cause <= 0 || cause >= kUseCauseCount) return;
    ++metricsCounted.postponements[cause];
}

// A request that the service's stop ended is no failure: the stop is most often the power off.
void ServiceModule::CountShutdownRequest(uint32_t flags, uint32_t error) {
    ++metricsCounted.requests;
    if (error != 0 && error != kErrorRequestCancelled) ++metricsCounted.requestsFailed;
    metricsCounted.lastRequestAt = os.clock.InstantNow();
    metricsCounted.lastRequestFlags = flags;
}
