// How messages end; see MessageText.h.
#include "tools/MessageText.h"

AnsiString WithFullStop(const AnsiString& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}
