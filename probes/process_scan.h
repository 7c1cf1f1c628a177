// How a process scan may use what the scans before it read.
#pragma once

enum class ProcessScan {
    Afresh,    // every process read anew
    Repeated,  // the start names kept from recent scans used
};
