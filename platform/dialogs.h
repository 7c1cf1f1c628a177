// Dialogs: MessageBoxA with no owner window. On Linux one line on standard error:
// "<caption>: <text>".
#pragma once

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // MessageBoxA(NULL, text, caption, type): returns when the box is closed.
    virtual int MessageBox(const char* text, const char* caption, unsigned type) = 0;
};
