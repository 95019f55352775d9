#pragma once
// A skin engine for tests: installs itself as SkinObject (with SkinEnabled
// set) for its lifetime and records every element it is asked to apply.

#include "ui/SkinUnit.h"

#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class RecordingSkin : public TSkinEngine
{
public:
    explicit RecordingSkin(bool enabled = true) : m_previousObject(SkinObject), m_previousEnabled(SkinEnabled)
    {
        SkinObject = this;
        SkinEnabled = enabled;
    }
    ~RecordingSkin() override
    {
        SkinObject = m_previousObject;
        SkinEnabled = m_previousEnabled;
    }

    void ApplySkinElement(QWidget* control, const std::u16string& element) override
    {
        calls.emplace_back(control, element);
    }

    // The calls as "objectName=element" lines, easy to compare and to read.
    std::vector<QString> Lines() const
    {
        std::vector<QString> lines;
        for (const auto& [control, element] : calls)
            lines.push_back(control->objectName() + "=" + QString::fromStdU16String(element));
        return lines;
    }

    std::vector<std::pair<QWidget*, std::u16string>> calls;

private:
    TSkinEngine* m_previousObject;
    bool m_previousEnabled;
};
