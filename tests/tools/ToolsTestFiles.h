#pragma once
// Plain file access for the tools tests, kept apart from the code under test:
// the bytes of a file as they are on disk, and a file made with given bytes.

#include "tools/AnsiText.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string FileBytes(const AnsiString& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Creates the missing folders of `path` too.
inline void WriteBytes(const AnsiString& path, const std::string& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream(path, std::ios::binary) << bytes;
}
