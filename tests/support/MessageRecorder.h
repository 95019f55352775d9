#pragma once
// The messages given to DisplayMessage while a recorder lives (the previous
// handler is put back when it ends).

#include "tools/AnsiText.h"
#include "tools/Constantes.h"

#include <vector>

class MessageRecorder
{
public:
    MessageRecorder()
        : m_previous(SetMessageHandler([this](const AnsiString& text) { messages.push_back(text); }))
    {}
    ~MessageRecorder() { SetMessageHandler(m_previous); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<AnsiString> messages;

private:
    MessageHandler m_previous;
};
