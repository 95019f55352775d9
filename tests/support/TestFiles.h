#pragma once
// Whole files for the tests, read and written with the standard library,
// apart from the code under test: the bytes of a file as they are on disk,
// and a file made with given bytes.

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The bytes of the file at `path` (the system's file name); "<missing>" when
// it cannot be opened, so that a missing file never passes for an empty one
// (a folder reads as empty).
inline std::string ReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
inline std::string ReadTestFile(const QString& path)
{
    return ReadTestFile(QFile::encodeName(path).toStdString());
}

// Makes the file at `path` (the system's file name) with `bytes`, replacing
// it, and the missing folders above it.
inline void WriteTestFile(const std::string& path, const std::string& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    EXPECT_TRUE(out) << "could not write " << path;
}
inline void WriteTestFile(const QString& path, const std::string& bytes)
{
    WriteTestFile(QFile::encodeName(path).toStdString(), bytes);
}
