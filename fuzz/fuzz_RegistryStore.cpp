// Fuzz target: any bytes as the user's registry file. Opens keys, reads
// values of every type, writes a text and an integer and checks that they
// read back, so that no file can crash the store or lose a write.
#include "tools/Errors.h"
#include "tools/FileWrite.h"
#include "tools/RegistryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

void TryRead(TRegistry& registry, const AnsiString& name)
{
    try {
        registry.ReadString(name);
    } catch (const EMirvaneError&) {
    }
    try {
        registry.ReadInteger(name);
    } catch (const EMirvaneError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Memory-backed files when the machine has them: every write ends in a sync.
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/fuzz-XXXXXX")
                                                       : QDir::tempPath() + "/fuzz-XXXXXX");
    setenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()).constData(), 1);
    QDir().mkpath(QFileInfo(AnsiToQString(RegistryFilePath(RegistryRoot::CurrentUser))).absolutePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const AnsiString path = RegistryFilePath(RegistryRoot::CurrentUser);
    if (!ReplaceFileBytes(path, bytes))
        return 0;

    // The first key of the input, below its root, beside the suite's own key.
    AnsiString inputKey = "software";
    const size_t open = bytes.find("[HKEY_CURRENT_USER\\");
    if (open != std::string::npos) {
        const size_t close = bytes.find(']', open);
        if (close != std::string::npos)
            inputKey = bytes.substr(open + 19, close - open - 19);
    }

    TRegistry registry;
    for (const AnsiString& key : {inputKey, AnsiString("\\software\\Mirvane")}) {
        if (!registry.OpenKeyReadOnly(key))
            continue;
        for (const char* name : {"", "InstallPath", "VieScolaire", "a"})
            TryRead(registry, name);
    }

    if (!registry.OpenKey("\\software\\Mirvane", true))
        return 0;
    registry.WriteString("InstallPath", "C:\\Mirvane\\\"x\"");
    registry.WriteInteger("VieScolaire", -7);
    TRegistry reader;
    Check(reader.OpenKeyReadOnly("software\\mirvane"), "created key opens");
    Check(reader.ReadString("installpath") == "C:\\Mirvane\\\"x\"", "text reads back");
    Check(reader.ReadInteger("viescolaire") == -7, "integer reads back");
    return 0;
}
