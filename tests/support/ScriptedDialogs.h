#pragma once
// Platform dialogs answered by a test: each call takes the next scripted
// answer and records the request it was given. Installed for the lifetime of
// the object.

#include "ui/PlatformDialogs.h"

#include <QPrinter>

#include <deque>
#include <functional>
#include <vector>

class ScriptedDialogs : public PlatformDialogs
{
public:
    ScriptedDialogs() : m_previous(SetDialogs(this)) {}
    ~ScriptedDialogs() override { SetDialogs(m_previous); }

    // Answers, in order of the calls. A file dialog with no answer left cancels;
    // a confirmation with no answer left answers Cancel; a print with no answer
    // left cancels.
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<Answer> confirmAnswers;
    // Called with the printer when the print dialog would show; its result is
    // the dialog's (true: printed). Empty: cancel.
    std::function<bool(QPrinter&)> printAnswer;

    // What the program asked.
    std::vector<FileDialogRequest> openRequests, saveRequests;
    std::vector<std::pair<QString, QString>> confirmRequests; // title, text
    int printRequests = 0;

    std::optional<QString> OpenFile(QWidget*, const FileDialogRequest& r) override
    {
        openRequests.push_back(r);
        return Take(openAnswers);
    }
    std::optional<QString> SaveFile(QWidget*, const FileDialogRequest& r) override
    {
        saveRequests.push_back(r);
        return Take(saveAnswers);
    }
    Answer Confirm(QWidget*, const QString& title, const QString& text) override
    {
        confirmRequests.emplace_back(title, text);
        if (confirmAnswers.empty())
            return Answer::Cancel;
        Answer a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    bool Print(QWidget*, QPrinter& printer) override
    {
        ++printRequests;
        return printAnswer ? printAnswer(printer) : false;
    }

private:
    static std::optional<QString> Take(std::deque<std::optional<QString>>& q)
    {
        if (q.empty() || !q.front()) {
            if (!q.empty())
                q.pop_front();
            return std::nullopt;
        }
        QString a = std::move(*q.front());
        q.pop_front();
        return a;
    }
    PlatformDialogs* m_previous;
};
