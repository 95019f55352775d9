#pragma once
// The per-user registry store: each root is one REGEDIT4 text file (8-bit),
//   HKEY_CURRENT_USER  -> $XDG_CONFIG_HOME/Mirvane/HKEY_CURRENT_USER.reg
//   HKEY_LOCAL_MACHINE -> /etc/Mirvane/HKEY_LOCAL_MACHINE.reg
//                         ($MIRVANE_MACHINE_REGISTRY overrides the path)
// with key lines [HKEY_CURRENT_USER\software\Mirvane] and typed values
// "name"="text", "name"=dword:0000000a, "name"=hex(2):... . Key paths and value
// names match without regard to letter case; types are kept. A key opened with
// full access needs a writable file (or folder, for a new file). Every write
// replaces the file whole (temporary file in the same folder, then rename).

#include "tools/AnsiText.h"

#include <cstdint>
#include <memory>

enum class RegistryRoot { CurrentUser, LocalMachine };

// The file that holds `root`.
AnsiString RegistryFilePath(RegistryRoot root);

// One open key at a time, closed by CloseKey or the destructor.
class TRegistry
{
public:
    explicit TRegistry(RegistryRoot root = RegistryRoot::CurrentUser);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens `path` (leading "\" optional) with full access, creating it when
    // missing and `canCreate` is true. False when it cannot be opened.
    bool OpenKey(const AnsiString& path, bool canCreate);
    // Opens `path` for reading only; false when it does not exist.
    bool OpenKeyReadOnly(const AnsiString& path);
    void CloseKey();
    bool ValueExists(const AnsiString& name) const;

    // A text value (plain or expandable); "" when the value is missing. Raises
    // "Type de données incorrect pour '<name>'" for a value of another type.
    AnsiString ReadString(const AnsiString& name) const;
    // A 32-bit integer value. Raises "Type de données incorrect pour '<name>'"
    // when the value is missing or of another type.
    int32_t ReadInteger(const AnsiString& name) const;
    // Raise "Echec à la définition des données pour '<name>'" when no key is
    // open or the store cannot be written.
    void WriteString(const AnsiString& name, const AnsiString& value);
    void WriteInteger(const AnsiString& name, int32_t value);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
