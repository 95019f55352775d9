// The 8-bit <-> system file-name conversion; see FileNames.h.
#include "tools/FileNames.h"

std::string SystemFileName(std::string_view name)
{
    return AnsiToQString(name).toUtf8().toStdString();
}

AnsiString AnsiFileName(std::string_view systemName)
{
    return QStringToAnsi(QString::fromUtf8(systemName.data(), static_cast<qsizetype>(systemName.size())));
}

bool FitsAnsi(const QString& text)
{
    return AnsiToQString(QStringToAnsi(text)) == text;
}
