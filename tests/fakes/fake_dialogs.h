// FakeDialogs: A scripted, recording stand-in for the tests. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/dialogs.h"

class FakeDialogs : public Dialogs {
public:
    int MessageBox(const char*, const char*, unsigned) override { return 0; }
};
