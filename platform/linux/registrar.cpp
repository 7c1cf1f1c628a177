// Keys are addressed by their whole path under the root; each operation opens what it needs and
// closes it before it returns.
#include "platform/linux/registrar.h"

#include <string>

namespace {

// Walks one root's tree of script keys, carrying the parent path down the recursion. Registering
// works from a key to its subkeys, because each key must exist before its values are written;
// unregistering visits the subkeys first. Both directions pass their failures through Note, which
// lets the walk go on and keeps the earliest code in firstError for the caller to collect.
class Apply {
public:
    Apply(Registry& registry, RegRoot root) : registry_(registry), root_(root) {}

    void Register(const std::string& parent, const RegistrarKey& key) {
        const std::string path = Join(parent, key.name);
        // The force flag reaches the whole subtree, but a key directly under the root still loses
        // only its named values.
        if (key.forceRemove) Unregister(parent, key, true);
        RegKey opened;
        // A key that cannot be created ends this branch: its values and subkeys are skipped, while
        // its siblings are still tried.
        if (!Note(registry_.Create(opened, root_, path.c_str(), kKeyWrite))) return;
        for (const RegistrarValue& value : key.values) {
            if (value.type == kRegDword) {
                Note(registry_.SetDword(opened, value.name.c_str(), value.number));
                continue;
            }
            Note(registry_.SetString(opened, value.name.c_str(), value.text.c_str(),
                                     static_cast<uint32_t>(value.text.size()) + 1));
        }
        // Closed before the recursion, so a deep tree holds one key open at a time.
        opened.Close();
        for (const RegistrarKey& subkey : key.subkeys) Register(path, subkey);
    }

    // `force` removes the key even when it is marked NoRemove (ForceRemove at registration).
    void Unregister(const std::string& parent, const RegistrarKey& key, bool force = false) {
        const std::string path = Join(parent, key.name);
        for (const RegistrarKey& subkey : key.subkeys) Unregister(path, subkey, force);
        // A root's own subkeys are shared by every program: only their named values go.
        if ((key.noRemove && !force) || parent.empty()) {
            RemoveNamedValues(path, key);
            return;
        }
        RegKey parentKey;
        const uint32_t opened = registry_.Open(parentKey, root_, parent.c_str(), kKeyWrite);
        // With the parent gone, the key is gone too, so there is nothing to delete or report.
        if (opened == kErrorFileNotFound) return;
        if (!Note(opened)) return;
        const uint32_t deleted = registry_.DeleteKey(parentKey, key.name.c_str());
        if (deleted != kErrorFileNotFound) Note(deleted);
    }

    uint32_t firstError = 0;

private:
    static std::string Join(const std::string& parent, const std::string& name) {
        return parent.empty() ? name : parent + "\\" + name;
    }
    bool Note(uint32_t error) {
        // Later errors never replace the first: 5 followed by 2 leaves 5.
        if (error != 0 && firstError == 0) firstError = error;
        return error == 0;
    }
    void RemoveNamedValues(const std::string& path, const RegistrarKey& key) {
        RegKey opened;
        if (registry_.Open(opened, root_, path.c_str(), kKeyWrite) != 0) return;
        for (const RegistrarValue& value : key.values) {
            // The unnamed value of a kept key stays in place.
            if (!value.name.empty()) registry_.DeleteValue(opened, value.name.c_str());
        }
    }

    Registry& registry_;
    RegRoot root_;
};

}  // namespace

uint32_t ApplyRegistrarScript(Registry& registry, const std::vector<RegistrarRoot>& roots,
                              bool doRegister) {
    uint32_t firstError = 0;
    for (const RegistrarRoot& root : roots) {
        // The empty parent passed below marks a key as lying directly under the root, which
        // Unregister tests for.
        Apply apply(registry, root.root);
        for (const RegistrarKey& key : root.keys) {
            if (doRegister)
                apply.Register("", key);
            else
                apply.Unregister("", key);
        }
        if (firstError == 0) firstError = apply.firstError;
    }
    return firstError;
}
