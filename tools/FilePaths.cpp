// File paths; see FilePaths.h.
#include "tools/FilePaths.h"

#include <QFileInfo>

AnsiString JoinPathName(const AnsiString& directory, const AnsiString& name)
{
    if (directory.empty())
        return name;
    if (name.empty())
        return directory;
    const char last = directory.back();
    // A trailing slash of either kind is kept as the separator, so "dir/" and "a.txt" give
    // "dir/a.txt", not "dir//a.txt".
    if (last == '/' || last == '\\')
        return directory + name;
    return directory + "/" + name;
}

AnsiString FullPath(const QString& path)
{
    return QStringToAnsi(QFileInfo(path).absoluteFilePath());
}
