// FakeServiceDispatcher: A scripted, recording stand-in for the tests. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/services.h"

class FakeServiceDispatcher : public ServiceDispatcher {
public:
    bool StartDispatcher(const char*, ServiceMainFunction) override { return false; }
    Handle RegisterHandler(const char*, ServiceHandlerFunction) override { return 0; }
    bool SetStatus(Handle, const ServiceStatus&) override { return false; }
    void PublishDescription(const char*) override { }
};
