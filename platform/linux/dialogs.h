// LinuxDialogs: a message box is one line on standard error, "<caption>: <text>".
#pragma once

#include "platform/dialogs.h"

class LinuxDialogs : public Dialogs {
public:
    int MessageBox(const char* text, const char* caption, unsigned type) override;
};
