// FakeDialogs: records every message box (text, caption, type) and answers OK.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs.h"

class FakeDialogs : public Dialogs {
public:
    struct Box {
        std::string text, caption;
        unsigned type;
    };
    int MessageBox(const char* text, const char* caption, unsigned type) override {
        boxes.push_back({text, caption, type});
        if (journal != nullptr) journal->push_back("MessageBox " + std::string(text));
        return 1;  // IDOK
    }
    std::vector<Box> boxes;
    std::vector<std::string>* journal = nullptr;
};
