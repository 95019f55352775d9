// libFuzzer target: the report window's RTF reader on any bytes. What it reads
// is written back as RTF, which must read back to the same runs.
#include "app/core/RtfReader.h"
#include "app/core/RtfWriter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RtfRuns runs = ReadRichOrPlainText(bytes);
    const RtfRuns back = ReadRtf(WriteRtf(runs));
    if (back.size() != runs.size())
        __builtin_trap();
    for (size_t i = 0; i < runs.size(); ++i)
        if (back[i].text != runs[i].text || !(back[i].format == runs[i].format))
            __builtin_trap();
    return 0;
}
