// Fuzz target: any bytes as a profile file. Reads key lists and values, writes
// one value and checks that it reads back, so that no file can crash the
// engine or make a write land where a read does not find it.
#include "tools/Errors.h"
#include "tools/FileWrite.h"
#include "tools/ProfileFile.h"
#include "tools/TextLines.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Memory-backed files when the machine has them: every write ends in a sync.
QString FuzzTemporaryTemplate()
{
    return QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/fuzz-XXXXXX")
                                     : QDir::tempPath() + "/fuzz-XXXXXX";
}

const AnsiString& ProfilePath()
{
    static QTemporaryDir dir(FuzzTemporaryTemplate());
    static const AnsiString path = QStringToAnsi(dir.filePath("fuzz.ini"));
    return path;
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const AnsiString& path = ProfilePath();
    if (!ReplaceFileBytes(path, bytes))
        return 0;

    // Names from the input itself (its first section and first key-like line)
    // beside fixed ones.
    const TextLines lines = SplitTextLines(bytes);
    AnsiString section = "General";
    AnsiString key = "BaseName";
    for (const TextLine& line : lines.lines) {
        const AnsiString trimmed = TrimBlanks(line.text);
        if (!trimmed.empty() && trimmed[0] == '[' && trimmed.find(']') != AnsiString::npos) {
            section = TrimBlanks(trimmed.substr(1, trimmed.find(']') - 1));
            break;
        }
    }
    for (const TextLine& line : lines.lines) {
        const size_t equals = line.text.find('=');
        if (equals != AnsiString::npos && line.text.find('[') == AnsiString::npos) {
            key = TrimBlanks(line.text.substr(0, equals));
            break;
        }
    }

    for (const AnsiString& name : {section, AnsiString("General"), AnsiString(Ansi("général"))}) {
        for (const AnsiString& k : ProfileKeyNames(path, name))
            Check(ProfileKeyExists(path, name, k), "listed key exists");
        const AnsiString value = ProfileReadString(path, name, key, "defaut");
        Check(value.size() <= static_cast<size_t>(kProfileValueMax), "value within the read buffer");
    }

    try {
        ProfileWriteString(path, section, key, "valeur fuzz");
    } catch (const EMirvaneError&) {
        // Names that the file cannot hold are refused; the file stays as it was.
        std::string after;
        Check(ReadFileBytes(path, after) && after == bytes, "refused write leaves the file");
        return 0;
    }
    Check(ProfileReadString(path, section, key, "defaut") == "valeur fuzz", "written value reads back");
    if (bytes.size() < 4096)
        Check(ProfileKeyExists(path, section, key), "written key exists");
    return 0;
}
