// The port probe's keys: ListenPort00 to ListenPort09, each a TCP port of this machine (1 to
// 65535, decimal digits only). A slot that is no port is kept as written, watches nothing and is
// named by the check; a port given in two slots is watched once. The settings lines show the
// slots only when the file gives them, so a file without them logs as it always did.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"
#include "settings/settings_lines.h"
#include "settings/settings_problems.h"

namespace {

constexpr uint32_t kNotPortRow = 1002;
constexpr uint32_t kPortRepeatedRow = 1003;

// The port that `text` writes, 0 when it is not 1 to 65535 in decimal digits.
uint16_t PortOf(const char* text) {
    if (text[0] == '\0') return 0;
    uint32_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        if (value > 65535) return 0;
    }
    return static_cast<uint16_t>(value);
}

}  // namespace

void ServiceModule::ReadPortKeys() {
    Settings& s = settings;
    s.ListenPortCount = 0;
    for (int index = 0; index < kPortSlots; ++index) {
        char key[16];
        std::snprintf(key, sizeof key, "ListenPort%02d", index);
        char* text = s.ListenPortText[index];
        const uint32_t length =
            os.profile.GetString(kSettingsSection, key, "", text, kPortTextSize, s.IniPath);
        // A value that filled the buffer may have been cut: it is no port.
        s.ListenPort[index] = length + 1 >= kPortTextSize ? 0 : PortOf(text);
        const uint16_t port = s.ListenPort[index];
        if (port == 0) continue;
        bool again = false;
        for (int i = 0; i < s.ListenPortCount; ++i) again = again || s.ListenPorts[i] == port;
        if (!again) s.ListenPorts[s.ListenPortCount++] = port;
    }
}

void ServiceModule::ListPortKeys(TextSink& sink) const {
    const Settings& s = settings;
    for (int index = 0; index < kPortSlots; ++index) {
        if (s.ListenPortText[index][0] == '\0') continue;
        char line[64];
        if (s.ListenPort[index] != 0)
            std::snprintf(line, sizeof line, "ListenPort%02d=%u", index,
                          static_cast<unsigned>(s.ListenPort[index]));
        else
            std::snprintf(line, sizeof line, "ListenPort%02d=[%s]", index, s.ListenPortText[index]);
        sink.Put(line);
    }
}

// A slot that is no port may hide use (the port its writer meant is not watched): the service
// holds. A port given twice is only said.
void ServiceModule::CheckPortKeys(const SettingsLines& lines, SettingsProblems& problems) {
    const Settings& s = settings;
    char format[kProblemSize];
    for (int index = 0; index < kPortSlots; ++index) {
        const char* text = s.ListenPortText[index];
        if (text[0] == '\0') continue;
        const uint32_t line = lines.SlotLine("ListenPort", index);
        if (s.ListenPort[index] == 0) {
            os.strings.LoadString(os.instance, kNotPortRow, format, sizeof format);
            problems.HoldAt(line, format, index, text);
            continue;
        }
        for (int earlier = 0; earlier < index; ++earlier) {
            if (s.ListenPort[earlier] != s.ListenPort[index]) continue;
            os.strings.LoadString(os.instance, kPortRepeatedRow, format, sizeof format);
            problems.SayAt(line, format, index, static_cast<unsigned>(s.ListenPort[index]),
                           earlier);
            break;
        }
    }
}
