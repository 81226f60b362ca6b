#pragma once

#include <QString>
#include <memory>

// The registry as the autostart routines see it: values addressed by root,
// key path and value name. Only a write reports whether it failed: the user
// must know when the program will not start at logon.
class RegistryStore {
public:
    enum class Root { CurrentUser, LocalMachine };

    // Type codes of registry values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ).
    static constexpr int kString = 1;
    static constexpr int kExpandString = 2;
    static constexpr int kMultiString = 7;

    virtual ~RegistryStore() = default;

    virtual bool valueExists(Root root, const QString &keyPath, const QString &valueName) = 0;
    // The value's text; empty when the key or the value is missing or cannot be read.
    virtual QString readText(Root root, const QString &keyPath, const QString &valueName) = 0;
    // Creates the key when missing and writes the value with the given type
    // code; false when the value could not be written.
    [[nodiscard]] virtual bool writeValue(Root root, const QString &keyPath,
                                          const QString &valueName, const QString &data,
                                          int type) = 0;
    virtual void deleteValue(Root root, const QString &keyPath, const QString &valueName) = 0;
    // Where the value is kept, as the user can look for it (a file, a key).
    virtual QString valueLocation(Root root, const QString &keyPath,
                                  const QString &valueName) const = 0;
};

// The store of the platform the program was built for
// (registrystore_linux.cpp; the Windows registry belongs in registrystore_win.cpp).
std::unique_ptr<RegistryStore> CreatePlatformRegistryStore();
