// FakeCom: COM and the module library, recorded in `calls` (and in a shared journal when a test
// sets one), with scripted results. `onUpdateRegistry` lets a test play the registrar: it runs
// when the script is applied, with true to register and false to unregister.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com.h"

class FakeCom : public Com {
public:
    int32_t CoInitialize() override {
        Record("CoInitialize");
        if (initializeResult >= 0) ++initialised;
        return initializeResult;
    }
    void CoUninitialize() override {
        Record("CoUninitialize");
        --initialised;
    }
    int32_t CoInitializeSecurity(const Guid&, uint32_t, uint32_t) override {
        Record("CoInitializeSecurity");
        return 0;
    }
    int32_t ModuleInit(ComModule&, const ObjectMapEntry* map, Handle instance,
                       const Guid& libraryId) override {
        Record("ModuleInit");
        initMap = map;
        initInstance = instance;
        initLibraryId = libraryId;
        return 0;
    }
    int32_t UpdateRegistryFromResource(ComModule&, uint32_t resourceId, bool doRegister) override {
        Record(std::string("UpdateRegistryFromResource ") + std::to_string(resourceId) +
               (doRegister ? " register" : " unregister"));
        if (onUpdateRegistry) onUpdateRegistry(doRegister);
        return updateResult;
    }
    int32_t RegisterServer(ComModule&, bool registerTypeLibrary) override {
        Record(std::string("RegisterServer ") + (registerTypeLibrary ? "typelib" : "no-typelib"));
        return registerServerResult;
    }
    int32_t UnregisterServer(ComModule&) override {
        Record("UnregisterServer");
        return unregisterServerResult;
    }
    int32_t RegisterClassObjects(ComModule&, uint32_t, uint32_t) override {
        Record("RegisterClassObjects");
        return 0;
    }
    int32_t RevokeClassObjects(ComModule&) override {
        Record("RevokeClassObjects");
        return 0;
    }

    // Script.
    int32_t initializeResult = 0;
    int32_t updateResult = 0;
    int32_t registerServerResult = 0;
    int32_t unregisterServerResult = 0;
    std::function<void(bool)> onUpdateRegistry;

    // Record.
    std::vector<std::string> calls;
    std::vector<std::string>* journal = nullptr;
    int initialised = 0;  // successful CoInitialize calls less CoUninitialize calls
    const ObjectMapEntry* initMap = nullptr;
    Handle initInstance = 0;
    Guid initLibraryId = {};

private:
    void Record(const std::string& call) {
        calls.push_back(call);
        if (journal != nullptr) journal->push_back(call);
    }
};
